/* The device-side reader on hostile and well-formed files held in memory.
 * Plain C99 with no test library, so that it also runs on a big-endian
 * machine (s390x under qemu-user in CI). Prints "N passed, M failed". */
#define QRLFS_READER_IMPLEMENTATION
#include "qrlfs_reader.h"

#include <stdio.h>
#include <string.h>

struct memory {
  const unsigned char *bytes;
  uint32_t size;
  int fail; /* the read callback fails */
};

static int read_memory(void *ctx, uint32_t offset, void *buf, uint32_t len) {
  const struct memory *m = (const struct memory *)ctx;
  if (m->fail || offset > m->size || len > m->size - offset) return -1;
  memcpy(buf, m->bytes + offset, len);
  return 0;
}

static unsigned char file[32 + 263 * 3 + 1];
static int passed, failed;

static void check(int ok, const char *what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    printf("FAILED: %s\n", what);
  }
}

static void put_u32(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

/* A file of n marks: mark i at (-i - 1, 1000 * i + 7), named "M<i>". */
static uint32_t make_file(uint32_t n) {
  uint32_t i;
  memset(file, 0, sizeof file);
  memcpy(file, "QRLFS", 5);
  put_u32(file + 16, n);
  for (i = 0; i < n; ++i) {
    unsigned char *record = file + 32 + 8 * n + 255 * i;
    put_u32(file + 32 + 8 * i, (uint32_t)-(int32_t)(i + 1));
    put_u32(file + 36 + 8 * i, 1000u * i + 7u);
    record[0] = 'M';
    record[1] = (unsigned char)('0' + i);
    memcpy(record + 32, "+44", 3);
    memcpy(record + 63, "Info", 4);
  }
  return 32 + 263 * n;
}

static int open_with(uint32_t size, qrlfs_reader *r) {
  static struct memory m;
  m.bytes = file;
  m.size = size;
  m.fail = 0;
  return qrlfs_open(r, read_memory, &m, size);
}

/* A reader that a refusal left: every later call fails, whatever it held before. */
static void check_refused(qrlfs_reader *r, const char *what) {
  qrlfs_mark mark;
  int32_t x = 0, y = 0;
  char text[96];
  sprintf(text, "after %s, nothing is read", what);
  check(qrlfs_count(r) == 0 && qrlfs_read_position(r, 0, &x, &y) < 0 &&
            qrlfs_read_mark(r, 0, &mark) < 0 && qrlfs_read_mark(r, 1, &mark) < 0,
        text);
}

/* Opens a good three-mark file into r, then the refused open: r must refuse. */
static void check_refusal(qrlfs_reader *r, qrlfs_read_fn read, void *ctx, uint32_t size,
                          int expected, const char *what) {
  uint32_t good = make_file(3);
  check(open_with(good, r) == 0, "a good file opened first");
  check(qrlfs_open(r, read, ctx, size) == expected, what);
  check_refused(r, what);
}

int main(void) {
  qrlfs_reader r;
  qrlfs_mark mark;
  int32_t x = 0, y = 0;
  uint32_t size;
  struct memory broken;
  /* Hostile files: each refused with its own code. */
  make_file(3);
  check(open_with(0, &r) == QRLFS_E_HEADER, "an empty file");
  check(open_with(20, &r) == QRLFS_E_HEADER, "a header cut short");
  file[4] = 'T';
  check(open_with(32 + 263 * 3, &r) == QRLFS_E_MAGIC, "a wrong magic");
  make_file(3);
  put_u32(file + 16, 8161);
  check(open_with(sizeof file, &r) == QRLFS_E_COUNT, "a count of 8161");
  put_u32(file + 16, 0);
  put_u32(file + 20, 0x80000000u);
  check(open_with(sizeof file, &r) == QRLFS_E_COUNT, "a count of 2^63");
  put_u32(file + 16, 1);
  put_u32(file + 20, 1);
  check(open_with(sizeof file, &r) == QRLFS_E_COUNT, "a count of 2^32 + 1");
  size = make_file(3);
  put_u32(file + 16, 4);
  check(open_with(size, &r) == QRLFS_E_SHORT, "a count beyond the file's size");
  size = make_file(3);
  check(open_with(size - 1, &r) == QRLFS_E_SHORT, "a file cut by one byte");
  check(qrlfs_count(&r) == 0, "a refused file has no marks");

  /* Zero marks: a valid, empty file. */
  size = make_file(0);
  check(open_with(size, &r) == 0 && qrlfs_count(&r) == 0, "zero marks");
  check(qrlfs_read_mark(&r, 0, &mark) == QRLFS_E_INDEX, "no mark 0 in an empty file");

  /* A good file, read mark by mark, on a machine of either byte order. */
  size = make_file(3);
  check(open_with(size, &r) == 0 && qrlfs_count(&r) == 3, "three marks");
  check(qrlfs_read_position(&r, 2, &x, &y) == 0 && x == -3 && y == 2007, "mark 2's position");
  check(qrlfs_read_mark(&r, 1, &mark) == 0 && mark.x == -2 && mark.y == 1007 &&
            strcmp(mark.name, "M1") == 0 && strcmp(mark.tel, "+44") == 0 &&
            strcmp(mark.info, "Info") == 0,
        "mark 1 whole");
  check(qrlfs_read_mark(&r, 3, &mark) == QRLFS_E_INDEX, "an index past the count");
  put_u32(file + 32, 0x80000000u);
  check(qrlfs_read_position(&r, 0, &x, &y) == 0 && x == INT32_MIN, "the lowest coordinate");

  /* Texts without a NUL are cut to their field less one, and terminated. */
  memset(file + 32 + 24, 'n', 255);
  check(qrlfs_read_mark(&r, 0, &mark) == 0 && strlen(mark.name) == 31 &&
            strlen(mark.tel) == 30 && strlen(mark.info) == 191,
        "texts without a NUL");

  /* Failures of the caller's own. */
  broken.bytes = file;
  broken.size = size;
  broken.fail = 1;
  check(qrlfs_open(&r, read_memory, &broken, size) == QRLFS_E_READ, "a failing read");
  check(qrlfs_open(NULL, read_memory, &broken, size) == QRLFS_E_ARG, "no reader");
  check(qrlfs_read_mark(&r, 0, NULL) == QRLFS_E_ARG, "no mark");
  /* Every kind of refusal leaves a reader that refuses every later call. */
  {
    static struct memory m;
    m.bytes = file;
    m.fail = 0;
    m.size = sizeof file;
    check_refusal(&r, NULL, &m, sizeof file, QRLFS_E_ARG, "no callback");
    check_refusal(&r, read_memory, &m, 20, QRLFS_E_HEADER, "a short file");
    m.fail = 1;
    check_refusal(&r, read_memory, &m, sizeof file, QRLFS_E_READ, "a failing read");
    m.fail = 0;
    make_file(3);
    file[0] = 'X';
    check(qrlfs_open(&r, read_memory, &m, 32 + 263 * 3) == QRLFS_E_MAGIC, "a wrong magic");
    check_refused(&r, "a wrong magic");
    make_file(3);
    put_u32(file + 16, 8161);
    check(qrlfs_open(&r, read_memory, &m, 32 + 263 * 3) == QRLFS_E_COUNT, "too many marks");
    check_refused(&r, "too many marks");
    make_file(3);
    check(qrlfs_open(&r, read_memory, &m, 32 + 263 * 2) == QRLFS_E_SHORT, "a cut file");
    check_refused(&r, "a cut file");
  }
  check(strcmp(qrlfs_strerror(QRLFS_E_COUNT), "more marks than a mark file holds") == 0,
        "an error's text");

  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
