// Frame-server modules the program must refuse, built from this one file:
// with STILLREEL_STALE_TABLE, a module of table version 4 laid out as the
// module of commit ac30470 built it (20 entries, slot 17 its open_reporting);
// without it, a table of today's version whose size leaves out its last
// entries. Every entry aborts, so a call the program should never make
// shows as a crash rather than as a result.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "video/core/video_table.h"

namespace {

// Terminates the process through SIGABRT instead of returning an error code, so a test cannot
// mistake a call into the module for a refused load. Being noreturn, it also lets the template
// below end without a return statement whatever its result type.
[[noreturn]] void CalledAnyway() { std::abort(); }

// Instantiated once for each distinct signature, so a call through a table entry matches the
// function's real type and reaches the abort instead of being undefined behaviour. The parameters
// are unnamed because nothing reads them.
template <typename Result, typename... Params>
Result Aborting(Params...) {
  CalledAnyway();
}

// Takes a function pointer and returns one of the same type. The argument serves only to deduce
// Result and Params: the macro below passes a null pointer of the entry's type, which is never
// called. An entry whose signature changes therefore gets a matching stub without an edit here.
template <typename Result, typename... Params>
constexpr Result (*AbortingEntry(Result (*)(Params...)))(Params...) {
  return &Aborting<Result, Params...>;
}

}  // namespace

// A designated initializer of an entry that aborts.
#define STILLREEL_ABORTS(Table, entry) .entry = AbortingEntry(decltype(Table::entry){})

#ifdef STILLREEL_STALE_TABLE

// The order of the members is the layout under test, so they must not be sorted, regrouped or
// brought into line with StillreelVideoTable. It has no size member, which leaves abiVersion as
// the only field that tells this table from a newer one.
struct StaleTable {
  // With 8-byte pointers, this field and its padding fill slot 0, so open is slot 1.
  uint32_t abiVersion;
  StillreelVideo* (*open)(const char* path);
  int (*get_video_stream)(StillreelVideo* video);
  int64_t (*stream_start)(StillreelVideo* video);
  int64_t (*stream_length)(StillreelVideo* video);
  int (*file_info)(StillreelVideo* video, stillreel::AviFileInfo* info);
  int (*stream_info)(StillreelVideo* video, stillreel::AviStreamInfo* info);
  int (*get_frame_open)(StillreelVideo* video, const stillreel::BitmapInfoHeader* request);
  const uint8_t* (*get_frame)(StillreelVideo* video, int64_t index);
  void (*get_frame_close)(StillreelVideo* video);
  void (*stream_release)(StillreelVideo* video);
  void (*file_release)(StillreelVideo* video);
  int64_t (*memory_budget)(StillreelVideo* video);
  int (*frame_rate)(StillreelVideo* video, int32_t* rate, int32_t* scale);
  int (*plan_frames)(StillreelVideo* video, const int64_t* indexes, int64_t count);
  int64_t (*stream_length_unmeasured)(StillreelVideo* video);
  int (*file_info_without_length)(StillreelVideo* video, stillreel::AviFileInfo* info);
  // Slot 17, at byte 136 with 8-byte pointers. In today's table this entry comes before
  // get_video_stream instead, so reading one layout as the other picks up a function of another
  // signature.
  StillreelVideo* (*open_reporting)(const char* path, char* error, uint64_t capacity);
  const char* (*last_error)(StillreelVideo* video);
};

// C linkage keeps the return type out of the symbol's name, so both builds export the same one
// although their table types differ. The visibility attribute keeps it exported even under
// -fvisibility=hidden.
extern "C" __attribute__((visibility("default"))) const StaleTable* StillreelFrameServerTable(void) {
  // The initializers must follow the order of declaration, as C++20 demands. An entry left out
  // would be null rather than aborting.
  static const StaleTable table{
      .abiVersion = 4,
      STILLREEL_ABORTS(StaleTable, open),
      STILLREEL_ABORTS(StaleTable, get_video_stream),
      STILLREEL_ABORTS(StaleTable, stream_start),
      STILLREEL_ABORTS(StaleTable, stream_length),
      STILLREEL_ABORTS(StaleTable, file_info),
      STILLREEL_ABORTS(StaleTable, stream_info),
      STILLREEL_ABORTS(StaleTable, get_frame_open),
      STILLREEL_ABORTS(StaleTable, get_frame),
      STILLREEL_ABORTS(StaleTable, get_frame_close),
      STILLREEL_ABORTS(StaleTable, stream_release),
      STILLREEL_ABORTS(StaleTable, file_release),
      STILLREEL_ABORTS(StaleTable, memory_budget),
      STILLREEL_ABORTS(StaleTable, frame_rate),
      STILLREEL_ABORTS(StaleTable, plan_frames),
      STILLREEL_ABORTS(StaleTable, stream_length_unmeasured),
      STILLREEL_ABORTS(StaleTable, file_info_without_length),
      STILLREEL_ABORTS(StaleTable, open_reporting),
      STILLREEL_ABORTS(StaleTable, last_error),
  };
  return &table;
}

#else

extern "C" __attribute__((visibility("default"))) const StillreelVideoTable* StillreelFrameServerTable(void) {
  // The version matches today's, so only tableSize can give this table away. It equals the offset
  // of get_frame_open: codec_name lies below it, while get_frame_open starts right at it and is
  // outside. The entries beyond are filled in all the same, so a caller that tests them for null
  // instead of comparing offsets with the size finds them set and aborts on the call.
  static const StillreelVideoTable table{
      .abiVersion = stillreel::kVideoTableAbiVersion,
      // The entries up to codec_name: a module built before the later ones were appended.
      .tableSize = offsetof(StillreelVideoTable, get_frame_open),
      STILLREEL_ABORTS(StillreelVideoTable, open),
      STILLREEL_ABORTS(StillreelVideoTable, open_reporting),
      STILLREEL_ABORTS(StillreelVideoTable, open_file),
      STILLREEL_ABORTS(StillreelVideoTable, get_video_stream),
      STILLREEL_ABORTS(StillreelVideoTable, stream_start),
      STILLREEL_ABORTS(StillreelVideoTable, stream_length),
      STILLREEL_ABORTS(StillreelVideoTable, stream_length_unmeasured),
      STILLREEL_ABORTS(StillreelVideoTable, stream_length_stated),
      STILLREEL_ABORTS(StillreelVideoTable, file_info),
      STILLREEL_ABORTS(StillreelVideoTable, file_info_without_length),
      STILLREEL_ABORTS(StillreelVideoTable, frame_rate),
      STILLREEL_ABORTS(StillreelVideoTable, stream_info),
      STILLREEL_ABORTS(StillreelVideoTable, stream_times),
      STILLREEL_ABORTS(StillreelVideoTable, container_name),
      STILLREEL_ABORTS(StillreelVideoTable, codec_name),
      // Past the size: present in the bytes, absent from the table.
      STILLREEL_ABORTS(StillreelVideoTable, get_frame_open),
      STILLREEL_ABORTS(StillreelVideoTable, set_cell_size),
      STILLREEL_ABORTS(StillreelVideoTable, plan_frames),
      STILLREEL_ABORTS(StillreelVideoTable, get_frame),
      STILLREEL_ABORTS(StillreelVideoTable, get_frame_shown_at),
      STILLREEL_ABORTS(StillreelVideoTable, frame_time),
      STILLREEL_ABORTS(StillreelVideoTable, frame_index),
      STILLREEL_ABORTS(StillreelVideoTable, get_frame_close),
      STILLREEL_ABORTS(StillreelVideoTable, stream_release),
      STILLREEL_ABORTS(StillreelVideoTable, file_release),
      STILLREEL_ABORTS(StillreelVideoTable, memory_budget),
      STILLREEL_ABORTS(StillreelVideoTable, set_stop_check),
      STILLREEL_ABORTS(StillreelVideoTable, last_error),
      STILLREEL_ABORTS(StillreelVideoTable, colour_warning),
      STILLREEL_ABORTS(StillreelVideoTable, nearest_frame),
      STILLREEL_ABORTS(StillreelVideoTable, open_sibling),
      STILLREEL_ABORTS(StillreelVideoTable, keep_plan_decoders),
  };
  // Static storage keeps the address valid after the return, for as long as the module stays
  // loaded.
  return &table;
}

#endif
