// Arbitrary bytes as a description: the index of one scan must answer every
// question of the loader's exactly as the stateless lookups do, and the load through either
// must stay inside the tables and fill them alike.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "description/description.h"
#include "description/description_index.h"
#include "fuzz_support.h"
#include "ini/io_ini.h"
#include "io/diagnostics.h"
#include "map/map.h"
#include "reference/front.h"
#include "reference/stateless.h"

namespace {

constexpr std::size_t kMarks = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = scratch_dir() / "d.ini";
  write_input(path, data, size);
  if (Reference_Index_Disagrees(path)) finding("the index and the lookups answer differently");
  // The stateless load reads the file once a question: keep it to small inputs.
  if (size <= 4096) {
    if (!(Reference_Tables_Of<kMarks>(Map_Load_Stateless(path)) ==
          Reference_Load_Reporting<kMarks>(path))) {
      finding("the loads fill the tables differently");
    }
  } else {
    Reference_Load_Reporting<kMarks>(path);
  }
  return 0;
}
