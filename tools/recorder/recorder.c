/* Quillbar usage recorder: an LD_PRELOAD library that writes every heap call of
 * a program as a usage log (12-byte records: OldIndex, Size, NewIndex).
 *
 * One process of a program tree records: the first one that allocates, or the
 * first whose executable is named by QUILLBAR_RECORD_PROGRAM. The log is opened
 * without following a link, must be a new, empty or (with QUILLBAR_RECORD_OVERWRITE)
 * any regular file, and is locked while its process runs.
 *
 * Live blocks get dense slot indexes; a freed slot is reused (last freed, first
 * reused). realloc(NULL, n) is an allocation, realloc(p, 0) a free, a request of
 * 0 bytes is recorded as 1 byte, free(NULL) is nothing.
 *
 * Nothing in here calls malloc or stdio: the address table lives in mmap'ed
 * memory, the output goes through pwrite from a static buffer, and the dynamic
 * linker's own allocations during the lookup of the real functions are served
 * from a static pool. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))
#define UNLIKELY(x) __builtin_expect(!!(x), 0)

extern char **environ;

/* ---------------------------------------------------------------- real functions */

typedef void *(*malloc_fn)(size_t);
typedef void *(*calloc_fn)(size_t, size_t);
typedef void *(*realloc_fn)(void *, size_t);
typedef void (*free_fn)(void *);
typedef int (*posix_memalign_fn)(void **, size_t, size_t);
typedef void *(*aligned_fn)(size_t, size_t);
typedef void *(*valloc_fn)(size_t);
typedef void *(*dlopen_fn)(const char *, int);
typedef void (*exit_fn)(int);
typedef int (*execve_fn)(const char *, char *const[], char *const[]);
typedef int (*execv_fn)(const char *, char *const[]);
typedef int (*fexecve_fn)(int, char *const[], char *const[]);

static struct {
  malloc_fn malloc;
  calloc_fn calloc;
  realloc_fn realloc;
  free_fn free;
  posix_memalign_fn posix_memalign;
  aligned_fn aligned_alloc;
  aligned_fn memalign;
  valloc_fn valloc;
  valloc_fn pvalloc;
  /* The ends of a process image that a program calls directly. */
  exit_fn exit_now, exit_now_c99;
  execve_fn execve, execvpe;
  execv_fn execv, execvp;
  fexecve_fn fexecve;
} real;
static int real_ready;
static pthread_mutex_t init_mutex = PTHREAD_MUTEX_INITIALIZER;

/* Set while this thread is inside the recorder: nested heap calls (from dlsym,
 * pthread_atfork, ...) go straight to the real functions unrecorded. */
static __thread int in_recorder __attribute__((tls_model("initial-exec")));

/* ------------------------------------------------------------------ static pool */

/* Serves allocations made while the real functions are being looked up. Each
 * block has a 16-byte header holding its size; frees of pool blocks are ignored. */
#define POOL_BYTES (256 * 1024)
static _Alignas(64) unsigned char pool[POOL_BYTES];
static size_t pool_used;

static int in_pool(const void *p) {
  return (const unsigned char *)p >= pool && (const unsigned char *)p < pool + POOL_BYTES;
}

static void *pool_alloc(size_t size, size_t align) {
  if (align < 16) align = 16;
  size_t old = __atomic_load_n(&pool_used, __ATOMIC_RELAXED);
  for (;;) {
    size_t start = (old + 16 + align - 1) & ~(align - 1);
    if (start > POOL_BYTES || size > POOL_BYTES - start) return NULL;
    if (__atomic_compare_exchange_n(&pool_used, &old, start + size, 0, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) {
      memcpy(pool + start - sizeof(size_t), &size, sizeof(size_t));
      return pool + start;
    }
  }
}

static size_t pool_block_size(const void *p) {
  size_t size;
  memcpy(&size, (const unsigned char *)p - sizeof(size_t), sizeof(size_t));
  return size;
}

/* ----------------------------------------------------- cancellation points */

/* open, pwrite and write are cancellation points: a thread cancelled there
 * would leave the lock held and stop the whole program. */
static int no_cancel(void) {
  int old;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &old);
  return old;
}

static void restore_cancel(int old) { pthread_setcancelstate(old, &old); }

/* -------------------------------------------------------------- error messages */

/* Standard error may be closed or reused by the program: a failed write is ignored. */
static void report(const char *what, const char *detail) {
  static const char prefix[] = "quillbar-recorder: ";
  int cancel = no_cancel();
  ssize_t ignored = write(2, prefix, sizeof prefix - 1);
  ignored = write(2, what, strlen(what));
  if (detail) {
    ignored = write(2, " ", 1);
    ignored = write(2, detail, strlen(detail));
  }
  ignored = write(2, "\n", 1);
  (void)ignored;
  restore_cancel(cancel);
}

static void resolve_real(void) {
  in_recorder++;
  pthread_mutex_lock(&init_mutex);
  if (!__atomic_load_n(&real_ready, __ATOMIC_ACQUIRE)) {
    real.malloc = (malloc_fn)dlsym(RTLD_NEXT, "malloc");
    real.calloc = (calloc_fn)dlsym(RTLD_NEXT, "calloc");
    real.realloc = (realloc_fn)dlsym(RTLD_NEXT, "realloc");
    real.free = (free_fn)dlsym(RTLD_NEXT, "free");
    real.posix_memalign = (posix_memalign_fn)dlsym(RTLD_NEXT, "posix_memalign");
    real.aligned_alloc = (aligned_fn)dlsym(RTLD_NEXT, "aligned_alloc");
    real.memalign = (aligned_fn)dlsym(RTLD_NEXT, "memalign");
    real.valloc = (valloc_fn)dlsym(RTLD_NEXT, "valloc");
    real.pvalloc = (valloc_fn)dlsym(RTLD_NEXT, "pvalloc");
    real.exit_now = (exit_fn)dlsym(RTLD_NEXT, "_exit");
    real.exit_now_c99 = (exit_fn)dlsym(RTLD_NEXT, "_Exit");
    real.execve = (execve_fn)dlsym(RTLD_NEXT, "execve");
    real.execvpe = (execve_fn)dlsym(RTLD_NEXT, "execvpe");
    real.execv = (execv_fn)dlsym(RTLD_NEXT, "execv");
    real.execvp = (execv_fn)dlsym(RTLD_NEXT, "execvp");
    real.fexecve = (fexecve_fn)dlsym(RTLD_NEXT, "fexecve");
    if (!real.malloc || !real.calloc || !real.realloc || !real.free || !real.posix_memalign || !real.aligned_alloc ||
        !real.memalign || !real.valloc || !real.pvalloc || !real.exit_now || !real.exit_now_c99 || !real.execve ||
        !real.execvpe || !real.execv || !real.execvp || !real.fexecve) {
      report("cannot find the real heap functions", NULL);
      syscall(SYS_exit_group, 127);
    }
    __atomic_store_n(&real_ready, 1, __ATOMIC_RELEASE);
  }
  pthread_mutex_unlock(&init_mutex);
  in_recorder--;
}

static inline int ready(void) { return __atomic_load_n(&real_ready, __ATOMIC_ACQUIRE); }

/* ------------------------------------------------------------------- settings */

#define DEFAULT_FILE_NAME "MMUsage.log"
static char out_path[PATH_MAX];
static char wanted_program[NAME_MAX + 1]; /* QUILLBAR_RECORD_PROGRAM, or empty */
static int overwrite;                      /* QUILLBAR_RECORD_OVERWRITE */
static char program_name[NAME_MAX + 1];    /* this process's executable, for messages */
static int settings_loaded;

static const char *base_name(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

static void copy_name(char *to, size_t size, const char *from) {
  size_t len = strlen(from);
  if (len >= size) len = size - 1;
  memcpy(to, from, len);
  to[len] = 0;
}

/* Reads the settings once, when the library loads, and makes a relative record
 * file name absolute against the folder current at that time. */
static void load_settings(void) {
  if (settings_loaded) return;
  settings_loaded = 1;
  const char *name = environ ? getenv("QUILLBAR_RECORD_FILE") : NULL;
  if (!name || !*name) name = DEFAULT_FILE_NAME;
  size_t len = strlen(name);
  size_t at = 0;
  if (name[0] != '/' && getcwd(out_path, sizeof out_path)) {
    at = strlen(out_path);
    if (at + 1 < sizeof out_path) out_path[at++] = '/';
  }
  if (at + len >= sizeof out_path) {
    report("record file name too long:", name);
    at = 0;
    len = 0;
  }
  memcpy(out_path + at, name, len);
  out_path[at + len] = 0;
  const char *program = environ ? getenv("QUILLBAR_RECORD_PROGRAM") : NULL;
  if (program) copy_name(wanted_program, sizeof wanted_program, base_name(program));
  const char *replace = environ ? getenv("QUILLBAR_RECORD_OVERWRITE") : NULL;
  overwrite = replace && *replace && strcmp(replace, "0") != 0;
}

/* The executable's file name, and the name it was started by (argv[0]): a link
 * such as python3 -> python3.11 answers to both. Read from /proc, without malloc. */
static void read_own_names(char *exe, size_t exe_size, char *started_as, size_t started_size) {
  char path[PATH_MAX];
  exe[0] = started_as[0] = 0;
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    path[n] = 0;
    copy_name(exe, exe_size, base_name(path));
  }
  int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    n = read(fd, path, sizeof path - 1);
    close(fd);
    if (n > 0) {
      path[n] = 0; /* argv[0] ends at the first NUL */
      copy_name(started_as, started_size, base_name(path));
    }
  }
}

/* True when this process is the one to record. */
static int selected_program(void) {
  char started_as[NAME_MAX + 1];
  read_own_names(program_name, sizeof program_name, started_as, sizeof started_as);
  if (!program_name[0]) copy_name(program_name, sizeof program_name, started_as);
  if (!wanted_program[0]) return 1;
  return strcmp(wanted_program, program_name) == 0 || strcmp(wanted_program, started_as) == 0;
}

/* ------------------------------------------------------------ recorder state */

/* All of the state below is guarded by table_mutex. */
static pthread_mutex_t table_mutex = PTHREAD_MUTEX_INITIALIZER;

enum output_state { OUT_UNOPENED, OUT_OPEN, OUT_STOPPED };
static int out_state; /* enum output_state */
static int stopped;   /* read without the lock as a fast path; set once */
static int out_fd = -1;
static dev_t out_dev;
static ino_t out_ino;
static pid_t owner_pid;
static uint64_t out_offset;
static uint64_t records_written;
static int write_through; /* after the destructor: every record goes out at once */

#define BUF_RECORDS 8192
static unsigned char buf[BUF_RECORDS * 12];
static size_t buf_records;

static void stop_recording(void) {
  out_state = OUT_STOPPED;
  buf_records = 0;
  __atomic_store_n(&stopped, 1, __ATOMIC_RELAXED);
}

/* One line on standard error: the record file, what is wrong, and that this
 * program runs on unrecorded. */
static void refuse(const char *what, const char *setting) {
  static const char prefix[] = "quillbar-recorder: ";
  int cancel = no_cancel();
  const char *parts[] = {prefix, out_path, " ", what, "; ", program_name, " runs unrecorded", setting ? " (" : "",
                         setting ? setting : "", setting ? ")" : "", "\n"};
  for (size_t i = 0; i < sizeof parts / sizeof *parts; i++) {
    ssize_t ignored = write(2, parts[i], strlen(parts[i]));
    (void)ignored;
  }
  restore_cancel(cancel);
}

static int above_standard_streams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  /* A program started with a standard stream closed must not write into the log. */
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return high;
}

/* The output is opened at the first event, not at load, since libraries allocate
 * before constructors run. A new file is created without following a link; an
 * existing one is used only when it is a regular file that is empty or may be
 * overwritten. A FIFO or device is never waited on. The file is locked, so that a
 * program this one starts with the same environment does not write into its log. */
static int open_output(void) {
  load_settings();
  if (!selected_program()) return -1;
  const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int created = 1;
  int fd = open(out_path, flags | O_CREAT | O_EXCL, 0644);
  if (fd < 0 && errno == EEXIST) {
    created = 0;
    fd = open(out_path, flags);
    if (fd < 0 && errno == ELOOP) {
      refuse("is a symbolic link", NULL);
      return -1;
    }
    if (fd < 0 && errno == ENXIO) {
      refuse("is not a regular file", NULL);
      return -1;
    }
  }
  if (fd < 0) {
    report("cannot open the record file", out_path);
    return -1;
  }
  fd = above_standard_streams(fd);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    refuse("is not a regular file", NULL);
    return -1;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    refuse("is being recorded by another process",
           "QUILLBAR_RECORD_PROGRAM names the program to record");
    return -1;
  }
  if (!created && st.st_size > 0 && !overwrite) {
    close(fd);
    refuse("exists", "QUILLBAR_RECORD_OVERWRITE=1 replaces it");
    return -1;
  }
  if (!created && st.st_size > 0 && ftruncate(fd, 0) != 0) {
    report("cannot truncate the record file", out_path);
    close(fd);
    return -1;
  }
  out_fd = fd;
  out_dev = st.st_dev;
  out_ino = st.st_ino;
  owner_pid = getpid();
  out_offset = 0;
  out_state = OUT_OPEN;
  return 0;
}

/* A program may close every descriptor it did not open itself; the log is then
 * reopened by name and written on at the same offset. */
static int output_still_ours(void) {
  struct stat st;
  if (fstat(out_fd, &st) == 0 && st.st_dev == out_dev && st.st_ino == out_ino) return 1;
  int fd = above_standard_streams(open(out_path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != out_dev || st.st_ino != out_ino) {
    if (fd >= 0) close(fd);
    return 0;
  }
  out_fd = fd;
  return 1;
}

static void flush_buffer(void) {
  if (out_state != OUT_OPEN || buf_records == 0) return;
  if (getpid() != owner_pid) {
    /* A child made without the fork handlers (vfork, clone): never write. */
    stop_recording();
    return;
  }
  if (!output_still_ours()) {
    report("lost the record file", out_path);
    stop_recording();
    return;
  }
  const unsigned char *p = buf;
  size_t left = buf_records * 12;
  while (left > 0) {
    ssize_t n = pwrite(out_fd, p, left, (off_t)out_offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      report("cannot write the record file", out_path);
      stop_recording();
      return;
    }
    p += n;
    left -= (size_t)n;
    out_offset += (uint64_t)n;
  }
  buf_records = 0;
}

static void put_le32(unsigned char *p, int32_t v) {
  uint32_t u = (uint32_t)v;
  p[0] = (unsigned char)u;
  p[1] = (unsigned char)(u >> 8);
  p[2] = (unsigned char)(u >> 16);
  p[3] = (unsigned char)(u >> 24);
}

static void emit(int32_t old_index, int32_t size, int32_t new_index) {
  if (out_state == OUT_UNOPENED) {
    int cancel = no_cancel();
    int opened = open_output();
    restore_cancel(cancel);
    if (opened != 0) {
      stop_recording();
      return;
    }
  }
  if (out_state != OUT_OPEN) return;
  unsigned char *r = buf + buf_records * 12;
  put_le32(r, old_index);
  put_le32(r + 4, size);
  put_le32(r + 8, new_index);
  buf_records++;
  records_written++;
  if (buf_records == BUF_RECORDS || write_through) {
    int cancel = no_cancel();
    flush_buffer();
    restore_cancel(cancel);
  }
}

/* ---------------------------------------------------------------- slot table */

/* Address -> slot, open addressing with linear probing and backward-shift
 * deletion, kept at most half full. */
struct entry {
  uintptr_t addr; /* 0 = empty */
  int32_t slot;
};
static struct entry *table;
static size_t table_mask; /* capacity - 1 */
static size_t table_count;

/* Slots given back by frees, reused last-in first-out. */
static int32_t *free_slots;
static size_t free_count, free_capacity;
static int32_t next_slot;

static void *map_zeroed(size_t bytes) {
  void *p = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? NULL : p;
}

static inline size_t hash_addr(uintptr_t a) { return (size_t)(((uint64_t)a >> 4) * 0x9E3779B97F4A7C15ull >> 20); }

static void table_put(struct entry *t, size_t mask, uintptr_t addr, int32_t slot) {
  size_t i = hash_addr(addr) & mask;
  while (t[i].addr != 0) i = (i + 1) & mask;
  t[i].addr = addr;
  t[i].slot = slot;
}

static int table_grow(void) {
  size_t capacity = table ? (table_mask + 1) * 2 : 65536;
  struct entry *t = map_zeroed(capacity * sizeof *t);
  if (!t) return -1;
  if (table) {
    for (size_t i = 0; i <= table_mask; i++)
      if (table[i].addr) table_put(t, capacity - 1, table[i].addr, table[i].slot);
    munmap(table, (table_mask + 1) * sizeof *table);
  }
  table = t;
  table_mask = capacity - 1;
  return 0;
}

static int table_insert(uintptr_t addr, int32_t slot) {
  if ((!table || (table_count + 1) * 2 > table_mask + 1) && table_grow() != 0) return -1;
  table_put(table, table_mask, addr, slot);
  table_count++;
  return 0;
}

/* Removes addr; returns its slot or -1 when the address is not a recorded block. */
static int32_t table_remove(uintptr_t addr) {
  if (!table) return -1;
  size_t i = hash_addr(addr) & table_mask;
  while (table[i].addr != addr) {
    if (table[i].addr == 0) return -1;
    i = (i + 1) & table_mask;
  }
  int32_t slot = table[i].slot;
  /* Backward shift: move later entries of the probe run into the hole. */
  size_t hole = i;
  for (size_t j = (i + 1) & table_mask; table[j].addr != 0; j = (j + 1) & table_mask) {
    size_t home = hash_addr(table[j].addr) & table_mask;
    if (((j - home) & table_mask) >= ((j - hole) & table_mask)) {
      table[hole] = table[j];
      hole = j;
    }
  }
  table[hole].addr = 0;
  table_count--;
  return slot;
}

static int32_t take_slot(void) {
  if (free_count > 0) return free_slots[--free_count];
  if (next_slot == INT32_MAX) return -1;
  return next_slot++;
}

static void release_slot(int32_t slot) {
  if (free_count == free_capacity) {
    size_t capacity = free_capacity ? free_capacity * 2 : 16384;
    int32_t *s = map_zeroed(capacity * sizeof *s);
    if (!s) {
      stop_recording();
      return;
    }
    if (free_slots) {
      memcpy(s, free_slots, free_count * sizeof *s);
      munmap(free_slots, free_capacity * sizeof *s);
    }
    free_slots = s;
    free_capacity = capacity;
  }
  free_slots[free_count++] = slot;
}

/* ------------------------------------------------------------------- events */

/* An allocation record carries an OldIndex that differs from its NewIndex. Slot
 * 0 is given by the first record, so slot 1 exists as soon as a second record
 * does; the destructor covers a log of a single record. */
static inline int32_t other_index(int32_t slot) { return slot == 0 ? 1 : 0; }

static int32_t recorded_size(size_t n) {
  if (n == 0) return 1;
  return n > INT32_MAX ? -1 : (int32_t)n;
}

static inline void lock(void) { pthread_mutex_lock(&table_mutex); }

static inline void unlock(void) { pthread_mutex_unlock(&table_mutex); }

static inline int recording(void) { return !__atomic_load_n(&stopped, __ATOMIC_RELAXED); }

static void record_free_locked(int32_t slot) {
  emit(slot, 0, -1);
  release_slot(slot);
}

/* Records a new block of n requested bytes at p; caller holds the lock. Blocks of
 * 2 GiB and more cannot be written in the format and stay unrecorded. */
static void record_alloc_locked(void *p, size_t n) {
  if (out_state == OUT_STOPPED) return;
  int32_t size = recorded_size(n);
  if (size < 0) return;
  int32_t stale = table_remove((uintptr_t)p);
  if (stale >= 0) record_free_locked(stale); /* freed behind our back; its address came back */
  int32_t slot = take_slot();
  if (slot < 0 || table_insert((uintptr_t)p, slot) != 0) {
    report("slot table exhausted; recording stopped", NULL);
    stop_recording();
    return;
  }
  emit(other_index(slot), size, slot);
}

static void note_alloc(void *p, size_t n) {
  if (!p) return;
  lock();
  record_alloc_locked(p, n);
  unlock();
}

/* Called before the real free, under the lock, so that the address cannot be
 * handed out again before its free is recorded. */
static void note_free(void *p) {
  lock();
  if (out_state != OUT_STOPPED) {
    int32_t slot = table_remove((uintptr_t)p);
    if (slot >= 0) record_free_locked(slot);
  }
  unlock();
}

/* ---------------------------------------------------------------- the hooks */

EXPORT void *malloc(size_t n) {
  if (UNLIKELY(!ready())) {
    if (in_recorder) return pool_alloc(n, 16);
    resolve_real();
  }
  if (in_recorder || !recording()) return real.malloc(n);
  in_recorder++;
  void *p = real.malloc(n);
  note_alloc(p, n);
  in_recorder--;
  return p;
}

EXPORT void *calloc(size_t count, size_t size) {
  if (UNLIKELY(!ready())) {
    if (in_recorder) {
      size_t bytes;
      if (__builtin_mul_overflow(count, size, &bytes)) return NULL;
      return pool_alloc(bytes, 16); /* static memory starts zeroed */
    }
    resolve_real();
  }
  if (in_recorder || !recording()) return real.calloc(count, size);
  in_recorder++;
  void *p = real.calloc(count, size);
  note_alloc(p, count * size); /* no overflow: the real calloc succeeded */
  in_recorder--;
  return p;
}

EXPORT void free(void *p) {
  if (!p || in_pool(p)) return;
  if (UNLIKELY(!ready())) resolve_real();
  if (in_recorder || !recording()) {
    real.free(p);
    return;
  }
  in_recorder++;
  note_free(p);
  real.free(p);
  in_recorder--;
}

static void *realloc_from_pool(void *p, size_t n) {
  void *q = malloc(n);
  if (q) {
    size_t old = pool_block_size(p);
    memcpy(q, p, old < n ? old : n);
  }
  return q;
}

EXPORT void *realloc(void *p, size_t n) {
  if (UNLIKELY(!ready())) {
    if (in_recorder) {
      void *q = pool_alloc(n, 16);
      if (q && p) {
        size_t old = pool_block_size(p);
        memcpy(q, p, old < n ? old : n);
      }
      return q;
    }
    resolve_real();
  }
  if (p && in_pool(p)) return realloc_from_pool(p, n);
  if (in_recorder || !recording()) return real.realloc(p, n);
  in_recorder++;
  void *q;
  if (!p) {
    q = real.realloc(NULL, n);
    note_alloc(q, n);
  } else if (n == 0) {
    note_free(p);
    q = real.realloc(p, 0);
    note_alloc(q, 0); /* a manager that keeps a minimal block */
  } else {
    /* The block leaves the table while the real realloc runs: once the old
     * address is released inside it, another thread may receive it. */
    lock();
    int32_t slot = out_state == OUT_STOPPED ? -1 : table_remove((uintptr_t)p);
    unlock();
    q = real.realloc(p, n);
    lock();
    if (out_state == OUT_STOPPED) {
      /* nothing more to record */
    } else if (!q) {
      if (slot >= 0 && table_insert((uintptr_t)p, slot) != 0) stop_recording();
    } else if (slot < 0) {
      record_alloc_locked(q, n);
    } else if (recorded_size(n) < 0) {
      record_free_locked(slot);
    } else if (table_insert((uintptr_t)q, slot) != 0) {
      stop_recording();
    } else {
      emit(slot, (int32_t)n, slot);
    }
    unlock();
  }
  in_recorder--;
  return q;
}

EXPORT void *reallocarray(void *p, size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return NULL;
  }
  return realloc(p, bytes);
}

EXPORT int posix_memalign(void **out, size_t align, size_t n) {
  if (UNLIKELY(!ready())) {
    if (in_recorder) {
      *out = pool_alloc(n, align);
      return *out ? 0 : ENOMEM;
    }
    resolve_real();
  }
  if (in_recorder || !recording()) return real.posix_memalign(out, align, n);
  in_recorder++;
  int rc = real.posix_memalign(out, align, n);
  if (rc == 0) note_alloc(*out, n);
  in_recorder--;
  return rc;
}

static void *aligned_hook(aligned_fn *fn, size_t align, size_t n) {
  if (UNLIKELY(!ready())) {
    if (in_recorder) return pool_alloc(n, align);
    resolve_real();
  }
  if (in_recorder || !recording()) return (*fn)(align, n);
  in_recorder++;
  void *p = (*fn)(align, n);
  note_alloc(p, n);
  in_recorder--;
  return p;
}

EXPORT void *aligned_alloc(size_t align, size_t n) { return aligned_hook(&real.aligned_alloc, align, n); }

EXPORT void *memalign(size_t align, size_t n) { return aligned_hook(&real.memalign, align, n); }

/* valloc gives n bytes on a page boundary; pvalloc rounds n up to whole pages
 * (one page for 0), and that rounded size is what the program may use. */
static void *page_hook(valloc_fn *fn, size_t n, int round_up) {
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  if (UNLIKELY(!ready())) {
    if (in_recorder) return pool_alloc(round_up ? (n + page - 1) / page * page : n, page);
    resolve_real();
  }
  if (in_recorder || !recording()) return (*fn)(n);
  in_recorder++;
  void *p = (*fn)(n);
  size_t used = n;
  if (round_up) used = n == 0 ? page : (n + page - 1) / page * page;
  note_alloc(p, used);
  in_recorder--;
  return p;
}

EXPORT void *valloc(size_t n) { return page_hook(&real.valloc, n, 0); }

EXPORT void *pvalloc(size_t n) { return page_hook(&real.pvalloc, n, 1); }

/* ------------------------------------------------------------------- dlopen */

/* RTLD_DEEPBIND makes a library look up malloc in its own dependencies first,
 * past this library. The wrapper clears the flag and jumps to the real dlopen,
 * so that the real one still sees the original caller (dlopen resolves $ORIGIN
 * and RUNPATH from its return address). */
static dlopen_fn real_dlopen __attribute__((used));

__attribute__((used)) static void resolve_dlopen(void) {
  in_recorder++;
  dlopen_fn fn = (dlopen_fn)dlsym(RTLD_NEXT, "dlopen");
  in_recorder--;
  if (!fn) {
    report("cannot find the real dlopen", NULL);
    syscall(SYS_exit_group, 127);
  }
  __atomic_store_n(&real_dlopen, fn, __ATOMIC_RELEASE);
}

#if defined(__x86_64__)
__asm__(
    ".text\n"
    ".globl dlopen\n"
    ".type dlopen, @function\n"
    "dlopen:\n"
    "  .cfi_startproc\n"
    "  movq real_dlopen(%rip), %rax\n"
    "  testq %rax, %rax\n"
    "  jz 1f\n"
    "  andl $~0x8, %esi\n" /* clears RTLD_DEEPBIND */
    "  jmp *%rax\n"
    "1:\n"
    "  pushq %rdi\n"
    "  .cfi_adjust_cfa_offset 8\n"
    "  pushq %rsi\n"
    "  .cfi_adjust_cfa_offset 8\n"
    "  subq $8, %rsp\n"
    "  .cfi_adjust_cfa_offset 8\n"
    "  call resolve_dlopen\n"
    "  addq $8, %rsp\n"
    "  .cfi_adjust_cfa_offset -8\n"
    "  popq %rsi\n"
    "  .cfi_adjust_cfa_offset -8\n"
    "  popq %rdi\n"
    "  .cfi_adjust_cfa_offset -8\n"
    "  movq real_dlopen(%rip), %rax\n"
    "  andl $~0x8, %esi\n"
    "  jmp *%rax\n"
    "  .cfi_endproc\n"
    ".size dlopen, .-dlopen\n");
_Static_assert(RTLD_DEEPBIND == 0x8, "the dlopen wrapper clears bit 0x8");
#else
#error "the dlopen wrapper is written for x86-64"
#endif

/* --------------------------------------------------------------------- fork */

static void before_fork(void) { lock(); }

static void after_fork_parent(void) { unlock(); }

/* The child keeps a copy of the parent's buffer and table: it records nothing. */
static void after_fork_child(void) {
  stop_recording();
  if (out_fd >= 0) close(out_fd);
  out_fd = -1;
  unlock();
}

/* ----------------------------------------------------------- load and exit */

__attribute__((constructor)) static void recorder_load(void) {
  if (!ready()) resolve_real();
  if (!real_dlopen) resolve_dlopen();
  lock();
  load_settings();
  unlock();
  in_recorder++;
  pthread_atfork(before_fork, after_fork_parent, after_fork_child);
  in_recorder--;
}

/* Writes what the buffer holds. A child made without the fork handlers (vfork,
 * posix_spawn) shares the parent's memory until it execs or ends: it leaves the
 * parent's buffer and state alone. */
static void flush_own_buffer(void) {
  if (!recording() || getpid() != __atomic_load_n(&owner_pid, __ATOMIC_RELAXED)) return;
  lock();
  int cancel = no_cancel();
  flush_buffer();
  restore_cancel(cancel);
  unlock();
}

/* The end of the recording: blocks freed by later destructors are still recorded,
 * each record written at once. */
static void finish_log(void) {
  if (getpid() != __atomic_load_n(&owner_pid, __ATOMIC_RELAXED)) return;
  lock();
  int cancel = no_cancel();
  if (out_state == OUT_OPEN && records_written == 1) {
    /* A single allocation names slot 1 as its OldIndex: a free of its block
     * makes the log two records long. */
    for (size_t i = 0; i <= table_mask; i++)
      if (table[i].addr && table[i].slot == 0) {
        table_remove(table[i].addr);
        record_free_locked(0);
        break;
      }
  }
  flush_buffer();
  write_through = 1;
  restore_cancel(cancel);
  unlock();
}

__attribute__((destructor)) static void recorder_exit(void) { finish_log(); }

/* A program that ends with _exit (a shell does, after its last command) runs no
 * destructor: the log is finished here. */
EXPORT void _exit(int status) {
  if (UNLIKELY(!ready())) resolve_real();
  finish_log();
  real.exit_now(status);
  __builtin_unreachable();
}

EXPORT void _Exit(int status) {
  if (UNLIKELY(!ready())) resolve_real();
  finish_log();
  real.exit_now_c99(status);
  __builtin_unreachable();
}

/* An exec ends the program's image and its buffer with it; when the exec fails the
 * program goes on recording. */
EXPORT int execve(const char *path, char *const argv[], char *const envp[]) {
  if (UNLIKELY(!ready())) resolve_real();
  flush_own_buffer();
  return real.execve(path, argv, envp);
}

EXPORT int execvpe(const char *file, char *const argv[], char *const envp[]) {
  if (UNLIKELY(!ready())) resolve_real();
  flush_own_buffer();
  return real.execvpe(file, argv, envp);
}

EXPORT int execv(const char *path, char *const argv[]) {
  if (UNLIKELY(!ready())) resolve_real();
  flush_own_buffer();
  return real.execv(path, argv);
}

EXPORT int execvp(const char *file, char *const argv[]) {
  if (UNLIKELY(!ready())) resolve_real();
  flush_own_buffer();
  return real.execvp(file, argv);
}

EXPORT int fexecve(int fd, char *const argv[], char *const envp[]) {
  if (UNLIKELY(!ready())) resolve_real();
  flush_own_buffer();
  return real.fexecve(fd, argv, envp);
}

/* The list forms gather their arguments on the stack and take the array forms. */
#define GATHER_ARGUMENTS(first, list, argv)                  \
  size_t count = 1;                                          \
  va_start(list, first);                                     \
  while (va_arg(list, char *)) count++;                      \
  va_end(list);                                              \
  char *argv[count + 1];                                     \
  argv[0] = (char *)first;                                   \
  va_start(list, first);                                     \
  for (size_t i = 1; i <= count; i++) argv[i] = va_arg(list, char *)

EXPORT int execl(const char *path, const char *arg, ...) {
  va_list list;
  GATHER_ARGUMENTS(arg, list, argv);
  va_end(list);
  return execv(path, argv);
}

EXPORT int execlp(const char *file, const char *arg, ...) {
  va_list list;
  GATHER_ARGUMENTS(arg, list, argv);
  va_end(list);
  return execvp(file, argv);
}

EXPORT int execle(const char *path, const char *arg, ...) {
  va_list list;
  GATHER_ARGUMENTS(arg, list, argv);
  char *const *envp = va_arg(list, char *const *);
  va_end(list);
  return execve(path, argv, envp);
}
