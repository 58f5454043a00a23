// How many threads count the rows of an escape-time figure on POSIX systems.
#ifndef LUMISSA_ROW_THREADS_H
#define LUMISSA_ROW_THREADS_H

// The most threads a drawing takes.
#define ESCAPE_MAX_THREADS 32

// The threads for a process that may run on nCpus processors: the value of LUMISSA_THREADS
// (pszThreads, NULL where it is not set) where it is a whole number from 1 to
// ESCAPE_MAX_THREADS, else one per processor, at most ESCAPE_MAX_THREADS and at least one.
int EscapeThreadCount(int nCpus, const char* pszThreads);

// The threads for this process now: its processors from sched_getaffinity (one where that
// fails) and LUMISSA_THREADS from the environment.
int EscapeRowThreads(void);

#endif
