/* "Producer/consumer cross-thread free" with raw calls and plain threads: 4 producers
 * each allocate 1,000,000 blocks of the real-world mix's sizes (a generator of their
 * own, seeded with their index), write their first and last byte and push them
 * through a 256-entry single-producer ring to their consumer, which reads both bytes
 * and frees the block. The main thread starts the 8 threads (1 MiB stacks, producer
 * then consumer), samples the address space every 10 ms until the last one has ended
 * (a timed wait that the last thread ends at once), then joins them. */
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdatomic.h>
#include <string.h>

#include "RawCommon.h"

enum { Pairs = 4, BlocksPerProducer = 1000000, Capacity = 256, PollMs = 10 };

typedef struct {
  unsigned char* block;
  intptr_t size;
} entry_t;

typedef struct {
  _Alignas(64) atomic_intptr_t head; /* popped, written by the consumer */
  intptr_t tail_seen;
  _Alignas(64) atomic_intptr_t tail; /* pushed, written by the producer */
  intptr_t head_seen;
  _Alignas(64) atomic_bool closed;
  entry_t entries[Capacity];
} ring_t;

static ring_t rings[Pairs];
static atomic_int running;
static sem_t all_ended;

/* A few spins, then the rest of the time slice. */
static inline void wait_step(int* spins) {
  if (++*spins < 64) return;
  *spins = 0;
  sched_yield();
}

/* The mix's size rule for position i: one draw per block. */
static inline intptr_t mixed_size(intptr_t i, uint32_t* seed) {
  uint32_t range = (i & 1) ? 64 : (i & 15) ? 1024 : (i & 255) ? 4096 : 262144;
  *seed = *seed * 134775813u + 1u;
  return (intptr_t)(((uint64_t)*seed * range) >> 32) + 1;
}

static void ended(void) {
  if (atomic_fetch_sub_explicit(&running, 1, memory_order_acq_rel) == 1) sem_post(&all_ended);
}

static void* producer(void* argument) {
  ring_t* ring = &rings[(intptr_t)argument];
  uint32_t seed = (uint32_t)(intptr_t)argument;
  for (intptr_t i = 0; i < BlocksPerProducer; ++i) {
    const intptr_t size = mixed_size(i, &seed);
    unsigned char* block = malloc((size_t)size);
    if (block == NULL) raw_out_of_memory();
    block[0] = (unsigned char)i;
    block[size - 1] = (unsigned char)i;
    RAW_KEEP(block);
    const intptr_t tail = atomic_load_explicit(&ring->tail, memory_order_relaxed);
    if (tail - ring->head_seen == Capacity) {
      int spins = 0;
      while (tail - (ring->head_seen = atomic_load_explicit(&ring->head, memory_order_acquire)) == Capacity)
        wait_step(&spins);
    }
    ring->entries[tail % Capacity] = (entry_t){block, size};
    atomic_store_explicit(&ring->tail, tail + 1, memory_order_release);
  }
  atomic_store_explicit(&ring->closed, 1, memory_order_release);
  ended();
  return NULL;
}

static void* consumer(void* argument) {
  ring_t* ring = &rings[(intptr_t)argument];
  for (;;) {
    const intptr_t head = atomic_load_explicit(&ring->head, memory_order_relaxed);
    if (head == ring->tail_seen) {
      int spins = 0, done = 0;
      while (head == (ring->tail_seen = atomic_load_explicit(&ring->tail, memory_order_acquire))) {
        if (atomic_load_explicit(&ring->closed, memory_order_acquire) &&
            head == atomic_load_explicit(&ring->tail, memory_order_acquire)) {
          done = 1;
          break;
        }
        wait_step(&spins);
      }
      if (done) break;
    }
    const entry_t item = ring->entries[head % Capacity];
    atomic_store_explicit(&ring->head, head + 1, memory_order_release);
    volatile int sum = item.block[0] + item.block[item.size - 1];
    (void)sum;
    free(item.block);
  }
  ended();
  return NULL;
}

__attribute__((noinline)) static void timed_span(void) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 1 << 20);
  pthread_t threads[2 * Pairs];
  atomic_store(&running, 2 * Pairs);
  for (intptr_t p = 0; p < Pairs; ++p) {
    if (pthread_create(&threads[2 * p], &attributes, producer, (void*)p) != 0 ||
        pthread_create(&threads[2 * p + 1], &attributes, consumer, (void*)p) != 0) {
      fputs("Cannot start a thread\n", stderr);
      exit(1);
    }
  }
  for (;;) {
    const int done = atomic_load_explicit(&running, memory_order_acquire) == 0;
    raw_sample();
    if (done) break;
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += PollMs * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec += 1;
      until.tv_nsec -= 1000000000L;
    }
    while (sem_timedwait(&all_ended, &until) != 0 && errno == EINTR) {
    }
  }
  for (int t = 0; t < 2 * Pairs; ++t) pthread_join(threads[t], NULL);
  pthread_attr_destroy(&attributes);
}

int main(void) {
  /* The rings live on the benchmark thread's stack there: in memory already. */
  memset(rings, 0, sizeof rings);
  sem_init(&all_ended, 0, 0);
  RAW_TIME(timed_span());
  return 0;
}
