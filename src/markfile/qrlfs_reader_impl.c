/* The device's reader (include/qrlfs_reader.h) compiled as C, as firmware
 * compiles it: the converter reads its mark back through it, and the tests
 * and fuzz targets hold it against the file's own reader. */
#define QRLFS_READER_IMPLEMENTATION
#include "qrlfs_reader.h"
