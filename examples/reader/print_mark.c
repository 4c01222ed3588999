/* print_mark - prints mark i of a mark file through the device-side reader.
 *
 *     print_mark FILE INDEX
 *
 * A small example of include/qrlfs_reader.h with stdio as the read
 * callback; firmware would use f_lseek and f_read (docs/format.md). */
#define QRLFS_READER_IMPLEMENTATION
#include "qrlfs_reader.h"

#include <stdio.h>
#include <stdlib.h>

/* Reads len bytes at offset from the FILE in ctx; 0 when all were read. */
static int read_stdio(void *ctx, uint32_t offset, void *buf, uint32_t len) {
  FILE *file = (FILE *)ctx;
  if (fseek(file, (long)offset, SEEK_SET) != 0) return -1;
  return fread(buf, 1, len, file) == len ? 0 : -1;
}

int main(int argc, char **argv) {
  FILE *file;
  long size;
  qrlfs_reader reader;
  qrlfs_mark mark;
  int error;
  if (argc != 3) {
    fputs("usage: print_mark FILE INDEX\n", stderr);
    return 2;
  }
  file = fopen(argv[1], "rb");
  if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) < 0) {
    perror(argv[1]);
    return 1;
  }
  error = qrlfs_open(&reader, read_stdio, file, (unsigned long)size > 0xFFFFFFFFul ? 0xFFFFFFFFu : (uint32_t)size);
  if (error == 0) error = qrlfs_read_mark(&reader, (uint32_t)strtoul(argv[2], NULL, 10), &mark);
  if (error != 0) {
    fprintf(stderr, "%s: %s\n", argv[1], qrlfs_strerror(error));
    fclose(file);
    return 1;
  }
  printf("X=%ld Y=%ld\nName=%s\nTel=%s\nInfo=%s\n", (long)mark.x, (long)mark.y, mark.name,
         mark.tel, mark.info);
  fclose(file);
  return 0;
}
