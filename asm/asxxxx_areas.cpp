// Area kinds, their layout in the module's segments, the initialiser check.
#include "asm/asxxxx_areas.h"

namespace zlas {

// Places a module's named areas in its code, data and uninitialised data segments, and checks that
// initial values fit their variables. An area's name gives its kind; the layout then turns kinds
// and sizes into a base for each placed area and a total for each segment. Variables and their
// initialisers are both laid at data offset 0, so they must agree byte for byte, which the check
// tests by comparing the stretches between labels.
AreaKind classify_area(std::string_view name, bool absolute) {
  if (absolute) return AreaKind::Absolute;
  // The prefix needs its final underscore: _CODE_1 is code, while _CODE2 is Unknown.
  if (name == "_CODE" || name == "_HOME" || name.substr(0, 6) == "_CODE_") return AreaKind::Code;
  if (name == "_GSINIT") return AreaKind::GsInit;
  if (name == "_GSFINAL") return AreaKind::GsFinal;
  if (name == "_DATA" || name == "_BSS" || name == "_HEAP" || name == "_HEAP_END" || name == "_BSEG")
    return AreaKind::Udata;
  if (name == "_INITIALIZED") return AreaKind::Initialized;
  if (name == "_INITIALIZER") return AreaKind::Initializer;
  return AreaKind::Unknown;
}

// Areas of one kind keep their order in the vector. Absolute and Unknown areas get no base here
// and add to no size.
SegmentSizes lay_out_areas(std::vector<Area>& areas) {
  SegmentSizes s;
  for (Area& a : areas) {
    if (a.kind != AreaKind::Code) continue;
    a.base = s.code;
    s.code += a.size;
  }
  uint32_t init_bytes = 0;
  // Looping over kinds outside puts every GsInit area before any GsFinal one, whatever their order
  // in the vector.
  for (const AreaKind k : {AreaKind::GsInit, AreaKind::GsFinal})
    for (Area& a : areas)
      if (a.kind == k) {
        a.base = s.code + init_bytes;
        init_bytes += a.size;
      }
  if (init_bytes > 0) {
    s.has_init_routine = true;
    // Taken before s.code grows. With 15 bytes of code and 5 of initialisation, the routine starts
    // at 15 and the code size becomes 21.
    s.init_routine = s.code;
    s.code += init_bytes + 1;  // the RET
  }
  for (Area& a : areas) {
    if (a.kind == AreaKind::Udata) {
      a.base = s.udata;
      s.udata += a.size;
    } else if (a.kind == AreaKind::Initialized || a.kind == AreaKind::Initializer) {
      a.base = 0;
      // The two kinds overlap, so the segment takes the larger size, not the sum.
      if (a.size > s.data) s.data = a.size;
    }
  }
  return s;
}

namespace {

// Points into the caller's label vector, which must outlive the run.
struct Run {
  const AreaLabel* label;
  uint32_t size;
};

// The runs between distinct label offsets; bytes before the first label
// belong to no label.
std::vector<Run> runs(const std::vector<AreaLabel>& labels, uint32_t area_size) {
  std::vector<Run> out;
  for (size_t i = 0; i < labels.size(); ++i) {
    // Only neighbours are compared, so labels must come sorted by offset. The first label at an
    // offset names the run.
    if (!out.empty() && out.back().label->offset == labels[i].offset) continue;
    out.push_back(Run{&labels[i], 0});
  }
  for (size_t i = 0; i < out.size(); ++i) {
    // Labels at 0, 2, 2 and 5 in an area of 6 bytes give runs of 2, 3 and 1.
    const uint32_t end = i + 1 < out.size() ? out[i + 1].label->offset : area_size;
    out[i].size = end - out[i].label->offset;
  }
  return out;
}

std::string bytes(uint32_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

std::optional<InitialiserFault> check_initialisers(const std::vector<AreaLabel>& variables, uint32_t variables_size,
                                                   const std::vector<AreaLabel>& values, uint32_t values_size) {
  const std::vector<Run> vars = runs(variables, variables_size);
  const std::vector<Run> vals = runs(values, values_size);
  // Without labels the whole area counts as lying before the first one.
  const uint32_t vars_start = vars.empty() ? variables_size : vars.front().label->offset;
  const uint32_t vals_start = vals.empty() ? values_size : vals.front().label->offset;
  if (vars_start != vals_start)
    return InitialiserFault{
        0, "_INITIALIZED has " + bytes(vars_start) + " before its first label, _INITIALIZER " + bytes(vals_start)};
  for (size_t i = 0; i < vars.size(); ++i) {
    const std::string& name = vars[i].label->name;
    // Runs are paired by position, not by name. This test also guards the vals[i] below.
    if (i >= vals.size())
      return InitialiserFault{i, "variable '" + name + "' in _INITIALIZED has no initialiser in _INITIALIZER"};
    if (vars[i].size != vals[i].size)
      return InitialiserFault{i, "the initialiser '" + vals[i].label->name + "' holds " + bytes(vals[i].size) +
                                     ", but its variable '" + name + "' has " + bytes(vars[i].size)};
  }
  if (vals.size() > vars.size())
    return InitialiserFault{vars.size(),
                            "the initialiser '" + vals[vars.size()].label->name + "' in _INITIALIZER has no variable"};
  if (vars.empty() && variables_size != values_size)
    return InitialiserFault{0, "_INITIALIZED holds " + bytes(variables_size) + ", _INITIALIZER " + bytes(values_size)};
  return std::nullopt;
}

}  // namespace zlas
