/* quillbar-measure-run PROGRAM ARGS...: runs the program (standard output to
   /dev/null) as a child of this small process and prints one line "exit signal wall
   user system maxrss" (seconds; KB). The program must be forked from a small process:
   a child started by vfork from a large one, or forked from it, inherits that
   process's resident set in its maximum. Exit code 0 after a measurement, 127 when the
   program cannot start. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Seconds(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; }

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "quillbar-measure-run needs a program to run\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    const int sink = open("/dev/null", O_WRONLY);
    if (sink >= 0) dup2(sink, 1);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("%d %d %.6f %.6f %.6f %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
         WIFSIGNALED(status) ? WTERMSIG(status) : 0, wall, Seconds(usage.ru_utime), Seconds(usage.ru_stime),
         usage.ru_maxrss);
  return 0;
}
