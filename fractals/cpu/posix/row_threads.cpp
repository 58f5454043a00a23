// The number of threads that count rows: one per processor the process may use, or what
// LUMISSA_THREADS says.
#include "row_threads.h"

#include <sched.h>

#include <cstdlib>

int EscapeThreadCount(int nCpus, const char* pszThreads) {
    if (pszThreads != nullptr && *pszThreads >= '0' && *pszThreads <= '9') {
        char* pszEnd = nullptr;
        long nWanted = std::strtol(pszThreads, &pszEnd, 10);
        if (*pszEnd == '\0' && nWanted >= 1 && nWanted <= ESCAPE_MAX_THREADS) {
            return (int)nWanted;
        }
    }
    if (nCpus < 1) {
        return 1;
    }
    return nCpus < ESCAPE_MAX_THREADS ? nCpus : ESCAPE_MAX_THREADS;
}

int EscapeRowThreads(void) {
    cpu_set_t cpus;
    int nCpus = 1;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) {
        nCpus = CPU_COUNT(&cpus);
    }
    return EscapeThreadCount(nCpus, std::getenv("LUMISSA_THREADS"));
}
