// The areas of SDCC's assembly and where their bytes go in a module.
//
//   _CODE, _HOME, _CODE_*           code, in the order the module names them
//   _GSINIT, _GSFINAL               code too, after them: the module's start-up
//                                   routine (see below)
//   _DATA, _BSS, _HEAP, _HEAP_END,  uninitialised data, in the order named;
//   _BSEG                           only .ds belongs there
//   _INITIALIZED                    initialised data: its labels and .ds name
//                                   the variables...
//   _INITIALIZER                    ...and its bytes, in the same order, are
//                                   their values: byte k of _INITIALIZER is
//                                   byte k of _INITIALIZED
//   NAME (ABS)                      fixed addresses: .org sets the location,
//                                   labels are absolute symbols, only .ds and
//                                   labels belong there (no bytes)
//
// The start-up routine: what the module puts in _GSINIT, then what it puts
// in _GSFINAL, then a RET, at the end of its code, under the public name
// objfmt::init_routine_name(module name). A driver calls the routine of
// every module of a program before main.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zlas {

enum class AreaKind : uint8_t { Code, GsInit, GsFinal, Udata, Initialized, Initializer, Absolute, Unknown };

// The kind of an area by its name and whether (ABS) follows it.
AreaKind classify_area(std::string_view name, bool absolute);

struct Area {
  std::string name;
  AreaKind kind = AreaKind::Unknown;
  uint32_t size = 0;  // the highest offset reached (pass 1)
  uint32_t base = 0;  // where it starts in its segment, after the layout
};

struct SegmentSizes {
  uint32_t code = 0;  // the start-up routine's RET included
  uint32_t data = 0;
  uint32_t udata = 0;
  bool has_init_routine = false;
  uint32_t init_routine = 0;  // its offset in the code
};

// Places the areas, in the order given (the order the module names them):
// code areas, then _GSINIT and _GSFINAL and the RET when either holds a byte;
// uninitialised data areas one after another; _INITIALIZED and _INITIALIZER
// both at data offset 0. Absolute areas keep base 0.
SegmentSizes lay_out_areas(std::vector<Area>& areas);

// A label of _INITIALIZED or _INITIALIZER, at its offset in the area.
struct AreaLabel {
  std::string name;
  uint32_t offset = 0;
  int line = 0;
};

struct InitialiserFault {
  size_t label = 0;  // index into the variables (or, past them, nothing)
  std::string message;
};

// Pairs the variables of _INITIALIZED with the values of _INITIALIZER in
// order: each variable runs from its label to the next label (or the area's
// end), each value likewise, and the two must be as long. Labels at one
// offset name one variable. The first fault, naming the variable.
std::optional<InitialiserFault> check_initialisers(const std::vector<AreaLabel>& variables, uint32_t variables_size,
                                                   const std::vector<AreaLabel>& values, uint32_t values_size);

}  // namespace zlas
