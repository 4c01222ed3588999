// The device-side reader compiled as C, as firmware compiles it.
#define QRLFS_READER_IMPLEMENTATION
#include "qrlfs_reader.h"
