// Ends the way its second argument names, in a working folder of its own; reports go to the folder of the first one.
// What survives prints "survived".

#include "shell/ExitSignals.h"
#include "shell/SignalHandler.h"
#include "shell/UncaughtExceptionHandler.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A crashed process cannot count on its heap: from the crash on, asking for memory or giving it back ends the process
// with a status of its own.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace
{
std::atomic<bool> heapIsBroken{false};

void checkHeap()
{
    if (heapIsBroken)
        _exit(99);
}
} // namespace

extern "C" {
void *malloc(size_t size)
{
    checkHeap();
    return __libc_malloc(size);
}
void *calloc(size_t count, size_t size)
{
    checkHeap();
    return __libc_calloc(count, size);
}
void *realloc(void *memory, size_t size)
{
    checkHeap();
    return __libc_realloc(memory, size);
}
void free(void *memory)
{
    checkHeap();
    __libc_free(memory);
}
}
#else
namespace
{
std::atomic<bool> heapIsBroken{false};
} // namespace
#endif

namespace
{

volatile int seven = 7;
volatile int zero = 0;
int *volatile nowhere = nullptr;

// The sanitizers would step in before the fault.
[[gnu::no_sanitize("undefined")]] void writeNowhere()
{
    *nowhere = 1;
}

[[gnu::no_sanitize("undefined")]] void divideByZero()
{
    zero = seven / zero;
}

/// Deeper than any stack.
int fall(int depth)
{
    volatile char room[4096];
    room[0] = static_cast<char>(depth);
    return depth < 100'000'000 ? fall(depth + 1) + room[0] : 0;
}

void breakHeapThen(const std::function<void()> &crash)
{
    heapIsBroken = true;
    crash();
}

void touchBeyondTheFile()
{
    QFile file(QStringLiteral("short file"));
    if (!file.open(QIODevice::ReadWrite) || !file.resize(1))
        return;
    const auto *bytes = static_cast<volatile char *>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, file.handle(), 0));
    breakHeapThen([bytes] { zero = bytes[4096]; });
}

void throwSomething()
{
    throw std::runtime_error("no answer from https://ann:pass-1@host/a?tokenid=token-1&x=2, password: \"word-1\"");
}

const std::map<std::string, std::function<void()>> &ways()
{
    static const std::map<std::string, std::function<void()>> all{
        {"segv", [] { breakHeapThen(writeNowhere); }},
        {"ill", [] { breakHeapThen([] { __builtin_trap(); }); }},
        {"fpe", [] { breakHeapThen(divideByZero); }},
        {"bus", touchBeyondTheFile},
        {"abrt", [] { breakHeapThen([] { std::abort(); }); }},
        {"overflow", [] { breakHeapThen([] { zero = fall(0); }); }},
        {"two threads",
         [] {
             std::thread other(writeNowhere);
             writeNowhere();
             other.join();
         }},
        {"exception", throwSomething},
        {"strange exception", [] { throw 7; }},
        {"exception on a thread", [] { std::thread(throwSomething).join(); }},
        {"terminate", [] { std::terminate(); }},
        {"orderly end",
         [] {
             const shell::ExitSignals signals([] {});
             ::raise(SIGINT);
         }},
    };
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 64;
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    UncaughtExceptionHandler::installUncaughtExceptionHandler(folder);
    SignalHandler::installSignalHandler(folder);
    const auto way = ways().find(argv[2]);
    if (way == ways().end())
        ::raise(std::atoi(argv[2]));
    else
        way->second();
    heapIsBroken = false;
    std::puts("survived");
    return 0;
}
