/* qrlfs_reader.h - reads marks from a QRLFS mark file, for a device's firmware.
 *
 * One header, C99 and valid C++, no allocation and nothing beyond <stdint.h>
 * and <stddef.h>. The caller owns every byte: the reader state, the mark it
 * reads into, and the way bytes are fetched (a callback and a context, such
 * as a FatFs FIL). In exactly one C file of the firmware write
 *
 *     #define QRLFS_READER_IMPLEMENTATION
 *     #include "qrlfs_reader.h"
 *
 * and include it plainly everywhere else.
 *
 * The file (little-endian throughout; docs/format.md has the details):
 *
 *     offset           size      field
 *     0                5         "QRLFS", then 11 zero bytes
 *     16               8         n, the number of marks (at most 8160)
 *     24               8         zero
 *     32               8 * n     X, Y of each mark, signed 32-bit
 *     32 + 8 * n       255 * n   Name 32, Tel 31, Info 192 bytes of each mark
 *
 * Mark i is one read at 32 + 8 * i and one at 32 + 8 * n + 255 * i. Every
 * function returns 0 or one of the negative QRLFS_E_ codes below.
 */
#ifndef QRLFS_READER_H
#define QRLFS_READER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QRLFS_MAX_MARKS 8160u

#define QRLFS_E_READ (-1)  /* the read callback failed */
#define QRLFS_E_MAGIC (-2) /* the file does not start with "QRLFS" */
#define QRLFS_E_COUNT (-3) /* the mark count is above QRLFS_MAX_MARKS */
#define QRLFS_E_SHORT (-4) /* the file is shorter than its mark count needs */
#define QRLFS_E_INDEX (-5) /* no mark of that index */
#define QRLFS_E_ARG (-6)   /* a null pointer where one is needed, or a reader not opened */
#define QRLFS_E_HEADER (-7) /* the file is shorter than the 32-byte header (empty, or cut) */

/* Reads len bytes at offset into buf; returns 0 when all len bytes were read. */
typedef int (*qrlfs_read_fn)(void *ctx, uint32_t offset, void *buf, uint32_t len);

/* The reader's state, complete here so that the caller can own it. */
typedef struct qrlfs_reader {
  qrlfs_read_fn read;
  void *ctx;
  uint32_t count;
} qrlfs_reader;

/* One mark: its coordinates and its texts, each terminated by a NUL. */
typedef struct {
  int32_t x, y;
  char name[32];
  char tel[31];
  char info[192];
} qrlfs_mark;

/* Checks the file's header against file_size, its length in bytes: the
 * magic, a count of at most QRLFS_MAX_MARKS (the whole 64-bit field is
 * read), and a file long enough for its count. After any refusal r (when
 * not NULL) holds no marks and no callback: every later call on it fails. */
int qrlfs_open(qrlfs_reader *r, qrlfs_read_fn read, void *ctx, uint32_t file_size);

/* The number of marks of an opened file. */
uint32_t qrlfs_count(const qrlfs_reader *r);

/* Reads the coordinates of mark index alone (8 bytes), to draw every dot
 * without its texts. */
int qrlfs_read_position(const qrlfs_reader *r, uint32_t index, int32_t *x, int32_t *y);

/* Reads mark index whole. A text is copied up to its first NUL, at most its
 * field's size less one, and always terminated, whatever the file holds. */
int qrlfs_read_mark(const qrlfs_reader *r, uint32_t index, qrlfs_mark *mark);

/* A short English text for a code this reader returns. */
const char *qrlfs_strerror(int error);

#ifdef __cplusplus
}
#endif

#endif /* QRLFS_READER_H */

#ifdef QRLFS_READER_IMPLEMENTATION
#ifndef QRLFS_READER_IMPLEMENTED
#define QRLFS_READER_IMPLEMENTED

#ifdef __cplusplus
extern "C" {
#endif

/* Integers are decoded with shifts, never through pointer casts: the bytes
 * may stand at any address, on a machine of either byte order. */
static uint32_t qrlfs__u32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static int32_t qrlfs__i32(const unsigned char *p) {
  const uint32_t u = qrlfs__u32(p);
  /* Two's complement without an implementation-defined conversion. */
  return u <= 0x7FFFFFFFu ? (int32_t)u : -(int32_t)(~u) - 1;
}

static void qrlfs__text(char *dst, size_t size, const unsigned char *src) {
  size_t i = 0;
  for (; i + 1 < size && src[i] != 0; ++i) dst[i] = (char)src[i];
  dst[i] = '\0';
}

int qrlfs_open(qrlfs_reader *r, qrlfs_read_fn read, void *ctx, uint32_t file_size) {
  static const unsigned char magic[5] = {'Q', 'R', 'L', 'F', 'S'};
  unsigned char head[32];
  uint32_t i;
  if (r == NULL) return QRLFS_E_ARG;
  /* Refused until the header passes, whatever r held before. */
  r->read = NULL;
  r->ctx = NULL;
  r->count = 0;
  if (read == NULL) return QRLFS_E_ARG;
  if (file_size < 32u) return QRLFS_E_HEADER;
  if (read(ctx, 0, head, 32u) != 0) return QRLFS_E_READ;
  for (i = 0; i < 5u; ++i) {
    if (head[i] != magic[i]) return QRLFS_E_MAGIC;
  }
  /* The count's high word must be zero, and its low word small. */
  if (qrlfs__u32(head + 20) != 0 || qrlfs__u32(head + 16) > QRLFS_MAX_MARKS) return QRLFS_E_COUNT;
  if ((file_size - 32u) / 263u < qrlfs__u32(head + 16)) return QRLFS_E_SHORT;
  r->read = read;
  r->ctx = ctx;
  r->count = qrlfs__u32(head + 16);
  return 0;
}

uint32_t qrlfs_count(const qrlfs_reader *r) {
  return r == NULL ? 0 : r->count;
}

int qrlfs_read_position(const qrlfs_reader *r, uint32_t index, int32_t *x, int32_t *y) {
  unsigned char entry[8];
  if (r == NULL || r->read == NULL || x == NULL || y == NULL) return QRLFS_E_ARG;
  if (index >= r->count) return QRLFS_E_INDEX;
  if (r->read(r->ctx, 32u + 8u * index, entry, 8u) != 0) return QRLFS_E_READ;
  *x = qrlfs__i32(entry);
  *y = qrlfs__i32(entry + 4);
  return 0;
}

int qrlfs_read_mark(const qrlfs_reader *r, uint32_t index, qrlfs_mark *mark) {
  unsigned char record[255];
  int error;
  if (mark == NULL) return QRLFS_E_ARG;
  error = qrlfs_read_position(r, index, &mark->x, &mark->y);
  if (error != 0) return error;
  if (r->read(r->ctx, 32u + 8u * r->count + 255u * index, record, 255u) != 0) return QRLFS_E_READ;
  qrlfs__text(mark->name, sizeof mark->name, record);
  qrlfs__text(mark->tel, sizeof mark->tel, record + 32);
  qrlfs__text(mark->info, sizeof mark->info, record + 63);
  return 0;
}

const char *qrlfs_strerror(int error) {
  switch (error) {
    case 0: return "no error";
    case QRLFS_E_READ: return "the file could not be read";
    case QRLFS_E_MAGIC: return "not a mark file (no \"QRLFS\" at its start)";
    case QRLFS_E_COUNT: return "more marks than a mark file holds";
    case QRLFS_E_SHORT: return "the file is shorter than its mark count needs";
    case QRLFS_E_INDEX: return "no mark of that index";
    case QRLFS_E_ARG: return "a null pointer was passed";
    case QRLFS_E_HEADER: return "the file is shorter than a mark file's header (empty, or cut)";
    default: return "unknown error";
  }
}

#ifdef __cplusplus
}
#endif

#endif /* QRLFS_READER_IMPLEMENTED */
#endif /* QRLFS_READER_IMPLEMENTATION */
