/* Preloaded beside the recorder so that a program sees the same file system on
 * every machine. Python turns every field of a stat result into an integer object,
 * and an integer above 256 is a heap block whose size grows with its value: inode
 * and device numbers, directory sizes, owners and the nanoseconds of the times
 * (an access time changes when the file is read) would make the recorded heap calls
 * differ between machines and between runs. Directories are listed in name order,
 * not in the file system's own order.
 *
 * The stat fields are mapped, not invented: inode and device numbers keep their
 * low bits, so that two files stay two files within a program. Nothing here calls
 * malloc: the sorted listings live in mmap'ed memory. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stddef.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

/* ------------------------------------------------------------------ stat */

/* Every number lands between 2^20 and 2^30: one integer object of one size. */
static unsigned long long mapped_id(unsigned long long id) { return (1ull << 20) | (id & ((1ull << 29) - 1)); }

static void stabilise(struct stat64 *st) {
  st->st_ino = mapped_id(st->st_ino);
  st->st_dev = mapped_id(st->st_dev);
  /* The caller's own files get one owner, whoever records. */
  if (st->st_uid == geteuid()) st->st_uid = 1000;
  if (st->st_gid == getegid()) st->st_gid = 1000;
  if (S_ISDIR(st->st_mode)) {
    st->st_size = 4096;
    st->st_nlink = 2;
  }
  st->st_blksize = 4096;
  st->st_blocks = (st->st_size + 4095) / 4096 * 8;
  st->st_mtim.tv_nsec = 0;
  st->st_ctim.tv_nsec = 0;
  st->st_atim = st->st_mtim;
}

typedef int (*stat_fn)(const char *, struct stat64 *);
typedef int (*fstat_fn)(int, struct stat64 *);
typedef int (*fstatat_fn)(int, const char *, struct stat64 *, int);

static void *next(const char *name) { return dlsym(RTLD_NEXT, name); }

static stat_fn real_stat64, real_lstat64;
static fstat_fn real_fstat64;
static fstatat_fn real_fstatat64;
static void resolve(void);

EXPORT int stat64(const char *path, struct stat64 *st) {
  if (!real_stat64) resolve();
  int rc = real_stat64(path, st);
  if (rc == 0) stabilise(st);
  return rc;
}

EXPORT int lstat64(const char *path, struct stat64 *st) {
  if (!real_lstat64) resolve();
  int rc = real_lstat64(path, st);
  if (rc == 0) stabilise(st);
  return rc;
}

EXPORT int fstat64(int fd, struct stat64 *st) {
  if (!real_fstat64) resolve();
  int rc = real_fstat64(fd, st);
  if (rc == 0) stabilise(st);
  return rc;
}

EXPORT int fstatat64(int dirfd, const char *path, struct stat64 *st, int flags) {
  if (!real_fstatat64) resolve();
  int rc = real_fstatat64(dirfd, path, st, flags);
  if (rc == 0) stabilise(st);
  return rc;
}

/* On x86-64 struct stat is struct stat64; the short names are separate symbols. */
_Static_assert(sizeof(struct stat) == sizeof(struct stat64), "one stat layout");
EXPORT int stat(const char *path, struct stat *st) { return stat64(path, (struct stat64 *)st); }
EXPORT int lstat(const char *path, struct stat *st) { return lstat64(path, (struct stat64 *)st); }
EXPORT int fstat(int fd, struct stat *st) { return fstat64(fd, (struct stat64 *)st); }
EXPORT int fstatat(int dirfd, const char *path, struct stat *st, int flags) {
  return fstatat64(dirfd, path, (struct stat64 *)st, flags);
}

/* -------------------------------------------------------- sorted listings */

/* A directory's entries, read whole at the first readdir and handed out in name
 * order. Up to MAX_OPEN listings at once; beyond that a directory is listed as
 * the file system gives it. */
#define MAX_OPEN 64
struct listing {
  DIR *dir;
  char *memory; /* the entries, then the order */
  size_t bytes;
  struct dirent64 **order;
  size_t count, next;
};
static struct listing listings[MAX_OPEN];
static pthread_mutex_t listings_mutex = PTHREAD_MUTEX_INITIALIZER;

typedef struct dirent64 *(*readdir_fn)(DIR *);
typedef int (*closedir_fn)(DIR *);
typedef void (*rewinddir_fn)(DIR *);
static readdir_fn real_readdir64;
static closedir_fn real_closedir;
static rewinddir_fn real_rewinddir;

static void release(struct listing *l) {
  if (l->memory) munmap(l->memory, l->bytes);
  memset(l, 0, sizeof *l);
}

/* Reads the whole directory into one mapping: entries packed, then pointers to them
 * sorted by name. Returns 0 when the listing cannot be made (the caller falls back). */
static int fill(struct listing *l, DIR *dir) {
  size_t bytes = 1 << 16, used = 0, count = 0;
  char *memory = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return 0;
  struct dirent64 *e;
  while ((e = real_readdir64(dir)) != NULL) {
    size_t size = (e->d_reclen + 7) & ~(size_t)7;
    if (used + size + (count + 1) * sizeof(void *) > bytes) {
      size_t larger = bytes * 2;
      char *grown = mmap(NULL, larger, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (grown == MAP_FAILED) {
        munmap(memory, bytes);
        return 0;
      }
      memcpy(grown, memory, used);
      munmap(memory, bytes);
      memory = grown;
      bytes = larger;
    }
    memcpy(memory + used, e, e->d_reclen);
    used += size;
    count++;
  }
  struct dirent64 **order = (struct dirent64 **)(memory + bytes - count * sizeof(void *));
  size_t at = 0;
  for (size_t i = 0; i < count; i++) {
    order[i] = (struct dirent64 *)(memory + at);
    at += (order[i]->d_reclen + 7) & ~(size_t)7;
  }
  /* Insertion sort: directories here hold hundreds of names, not millions. */
  for (size_t i = 1; i < count; i++) {
    struct dirent64 *item = order[i];
    size_t j = i;
    while (j > 0 && strcmp(order[j - 1]->d_name, item->d_name) > 0) {
      order[j] = order[j - 1];
      j--;
    }
    order[j] = item;
  }
  l->dir = dir;
  l->memory = memory;
  l->bytes = bytes;
  l->order = order;
  l->count = count;
  l->next = 0;
  return 1;
}

EXPORT struct dirent64 *readdir64(DIR *dir) {
  pthread_mutex_lock(&listings_mutex);
  struct listing *found = NULL, *free_one = NULL;
  for (int i = 0; i < MAX_OPEN; i++) {
    if (listings[i].dir == dir) found = &listings[i];
    else if (!listings[i].dir && !free_one) free_one = &listings[i];
  }
  if (!real_readdir64) resolve();
  if (!found && free_one && fill(free_one, dir)) found = free_one;
  struct dirent64 *e = NULL;
  if (found) {
    if (found->next < found->count) e = found->order[found->next++];
  } else {
    e = real_readdir64(dir);
  }
  pthread_mutex_unlock(&listings_mutex);
  return e;
}

_Static_assert(sizeof(struct dirent) == sizeof(struct dirent64), "one dirent layout");
EXPORT struct dirent *readdir(DIR *dir) { return (struct dirent *)readdir64(dir); }

static void forget(DIR *dir) {
  pthread_mutex_lock(&listings_mutex);
  for (int i = 0; i < MAX_OPEN; i++)
    if (listings[i].dir == dir) release(&listings[i]);
  pthread_mutex_unlock(&listings_mutex);
}

EXPORT int closedir(DIR *dir) {
  if (!real_closedir) resolve();
  forget(dir);
  return real_closedir(dir);
}

EXPORT void rewinddir(DIR *dir) {
  if (!real_rewinddir) resolve();
  forget(dir);
  real_rewinddir(dir);
}

/* ------------------------------------------------------------------ load */

/* Every real function is looked up at load, or at the first call when a library
 * that was set up before this one calls it first: the same point of every run. */
static void resolve(void) {
  real_stat64 = (stat_fn)next("stat64");
  real_lstat64 = (stat_fn)next("lstat64");
  real_fstat64 = (fstat_fn)next("fstat64");
  real_fstatat64 = (fstatat_fn)next("fstatat64");
  real_readdir64 = (readdir_fn)next("readdir64");
  real_closedir = (closedir_fn)next("closedir");
  real_rewinddir = (rewinddir_fn)next("rewinddir");
}

__attribute__((constructor)) static void stable_files_load(void) {
  if (!real_stat64) resolve();
}
