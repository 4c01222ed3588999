// load_report.h - what the loader tells the user about their description.
//
// Private to the map unit. Once the load is over, the report reads its
// record (load_record.h) and the file, and turns what is off into one
// message each (io/diagnostics.h), at the line it concerns, so that an
// editor can jump to the place. A clean description gets no message at all.
//
// The report is a row of passes. Each reads the record, the file and the
// marks, and adds its own messages; none changes them or keeps anything for
// another, so their order decides only which of a kind are shown first.
#pragma once

#include <string_view>

#include "description/description_index.h"
#include "io/diagnostics.h"
#include "map/load_record.h"
#include "marks/marks.h"

// The messages on the load of the file named file (for messages), as index
// read it, record tells it, and marks holds its result.
Diagnostics Load_Report(Description_Index& index, const Load_Record& record, const Marks& marks,
                        std::string_view file);
