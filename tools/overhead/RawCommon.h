/* What the raw reference programs share with the benchmarks they stand beside: the
 * time-stamp counter around the timed span, the same address-space sample (one
 * pread of /proc/self/statm, fields 1 and 2), the generator, and stopping on a
 * refused request. Each program prints the ticks of its timed span. */
#ifndef RAW_COMMON_H
#define RAW_COMMON_H

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <x86intrin.h>

static uint64_t raw_peak_size_kb, raw_peak_resident_kb;
static int raw_statm_fd = -1;

/* Kept out of line, as the benchmark's sample is a call of its own. */
__attribute__((noinline)) static void raw_sample(void) {
  if (raw_statm_fd < 0) raw_statm_fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  char buffer[128];
  ssize_t n = pread(raw_statm_fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return;
  buffer[n] = 0;
  const char* p = buffer;
  uint64_t fields[2] = {0, 0};
  for (int f = 0; f < 2; ++f) {
    while (*p == ' ') ++p;
    while (*p >= '0' && *p <= '9') fields[f] = fields[f] * 10 + (uint64_t)(*p++ - '0');
  }
  const uint64_t page = (uint64_t)sysconf(_SC_PAGESIZE);
  const uint64_t size = fields[0] * page >> 10, resident = fields[1] * page >> 10;
  if (size > raw_peak_size_kb) raw_peak_size_kb = size;
  if (resident > raw_peak_resident_kb) raw_peak_resident_kb = resident;
}

static uint32_t raw_seed;

static inline int32_t raw_random(int32_t range) {
  raw_seed = raw_seed * 134775813u + 1u;
  return (int32_t)(((uint64_t)raw_seed * (uint32_t)range) >> 32);
}

__attribute__((noinline, cold, noreturn)) static void raw_out_of_memory(void) {
  fputs("Out of memory\n", stderr);
  exit(1);
}

/* Keeps the writes into a block: they are measured work. */
#define RAW_KEEP(p) __asm__ volatile("" : : "r"(p) : "memory")

/* The thread's processor time in nanoseconds: the time it waited while others ran
 * is left out. */
static int64_t raw_cpu_time(void) {
  struct timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/* Times the span as the benchmark's hidden timing option does: processor time
 * outside, ticks inside; prints the ticks and the nanoseconds. */
#define RAW_TIME(span)                                                                  \
  do {                                                                                  \
    const int64_t cpu0 = raw_cpu_time();                                                \
    const uint64_t t0 = __rdtsc();                                                      \
    span;                                                                               \
    const uint64_t t1 = __rdtsc();                                                      \
    const int64_t cpu1 = raw_cpu_time();                                                \
    printf("%llu %lld\n", (unsigned long long)(t1 - t0), (long long)(cpu1 - cpu0));     \
  } while (0)

#endif
