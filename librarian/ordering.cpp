#include "librarian/ordering.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <set>

namespace zlar {

namespace {

constexpr size_t kNowhere = static_cast<size_t>(-1);

// Where each name has its entries, and where each module's first entry is.
struct Walk {
  std::map<std::string, std::vector<size_t>> entries_of;  // name -> entry positions
  std::vector<size_t> first_entry;                        // member -> position, kNowhere without one
};

Walk walk_of(const Archive& a) {
  Walk w;
  w.first_entry.assign(a.members.size(), kNowhere);
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const Entry& e = a.entries[i];
    w.entries_of[std::string(objfmt::name_text(e.name))].push_back(i);
    if (w.first_entry[e.member] == kNowhere) w.first_entry[e.member] = i;
  }
  return w;
}

// The names a module waits for that it does not define itself, once each,
// in record order.
std::vector<std::string> needed_names(const Member& m) {
  std::set<std::string> own;
  for (const objfmt::SymbolRecord& r : m.module.symbols)
    if (r.defines_name()) own.insert(std::string(objfmt::name_text(r.name)));
  std::vector<std::string> names;
  for (const objfmt::SymbolRecord& r : m.module.symbols) {
    std::string n(objfmt::name_text(r.name));
    if (r.wants_name() && !own.count(n) && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  return names;
}

// needs[b] holds every module a with an entry for a name b needs.
std::vector<std::vector<size_t>> need_graph(const Archive& a, const Walk& w) {
  std::vector<std::vector<size_t>> needs(a.members.size());
  for (size_t b = 0; b < a.members.size(); ++b) {
    for (const std::string& n : needed_names(a.members[b])) {
      auto it = w.entries_of.find(n);
      if (it == w.entries_of.end()) continue;
      for (size_t pos : it->second) {
        const size_t definer = a.entries[pos].member;
        if (definer != b && std::find(needs[b].begin(), needs[b].end(), definer) == needs[b].end())
          needs[b].push_back(definer);
      }
    }
  }
  return needs;
}

// Strongly connected components (Tarjan's, with an explicit stack so that a
// long chain of needs cannot exhaust the call stack). component[v] numbers
// them.
std::vector<size_t> components(const std::vector<std::vector<size_t>>& g, size_t& count) {
  const size_t n = g.size();
  std::vector<size_t> index(n, kNowhere), low(n, 0), component(n, kNowhere);
  std::vector<bool> on_stack(n, false);
  std::vector<size_t> stack;
  std::vector<std::pair<size_t, size_t>> calls;  // (vertex, next edge)
  size_t next_index = 0;
  count = 0;
  for (size_t root = 0; root < n; ++root) {
    if (index[root] != kNowhere) continue;
    calls.push_back({root, 0});
    while (!calls.empty()) {
      auto& [v, edge] = calls.back();
      if (edge == 0 && index[v] == kNowhere) {
        index[v] = low[v] = next_index++;
        stack.push_back(v);
        on_stack[v] = true;
      }
      if (edge < g[v].size()) {
        const size_t w = g[v][edge++];
        if (index[w] == kNowhere) {
          calls.push_back({w, 0});
        } else if (on_stack[w]) {
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      if (low[v] == index[v]) {
        size_t w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          component[w] = count;
        } while (w != v);
        ++count;
      }
      const size_t done = v;
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
    }
  }
  return component;
}

}  // namespace

std::vector<LateNeed> late_needs(const Archive& a) {
  const Walk w = walk_of(a);
  std::vector<LateNeed> out;
  for (size_t b = 0; b < a.members.size(); ++b) {
    if (w.first_entry[b] == kNowhere) continue;  // the walk never takes it
    for (const std::string& n : needed_names(a.members[b])) {
      auto it = w.entries_of.find(n);
      if (it == w.entries_of.end()) continue;
      LateNeed late{b, {}, n};
      bool all_earlier = true;
      for (size_t pos : it->second) {
        if (pos >= w.first_entry[b]) all_earlier = false;
        const size_t definer = a.entries[pos].member;
        if (std::find(late.definers.begin(), late.definers.end(), definer) == late.definers.end())
          late.definers.push_back(definer);
      }
      if (all_earlier) out.push_back(late);
    }
  }
  return out;
}

Ordering dependency_order(const Archive& a) {
  const Walk w = walk_of(a);
  const std::vector<std::vector<size_t>> needs = need_graph(a, w);
  size_t count = 0;
  const std::vector<size_t> component = components(needs, count);

  // The given order of a module: its place in the walk; modules without an
  // entry keep their place among the modules.
  std::vector<size_t> members_of_rank(a.members.size());
  for (size_t i = 0; i < members_of_rank.size(); ++i) members_of_rank[i] = i;
  std::stable_sort(members_of_rank.begin(), members_of_rank.end(), [&](size_t x, size_t y) {
    const size_t px = w.first_entry[x] == kNowhere ? x : w.first_entry[x];
    const size_t py = w.first_entry[y] == kNowhere ? y : w.first_entry[y];
    return px < py;
  });

  // The components, each keyed by its earliest member; an edge runs from a
  // needer's component to each component it needs.
  std::vector<std::vector<size_t>> members(count);
  std::vector<size_t> key(count, kNowhere);
  for (size_t r = 0; r < members_of_rank.size(); ++r) {
    const size_t m = members_of_rank[r];
    members[component[m]].push_back(m);
    key[component[m]] = std::min(key[component[m]], r);
  }
  std::vector<std::set<size_t>> after(count);
  std::vector<size_t> waiting(count, 0);
  for (size_t b = 0; b < needs.size(); ++b)
    for (size_t d : needs[b])
      if (component[d] != component[b] && after[component[b]].insert(component[d]).second) ++waiting[component[d]];

  Ordering out;
  using Ready = std::pair<size_t, size_t>;  // (key, component)
  std::priority_queue<Ready, std::vector<Ready>, std::greater<Ready>> ready;
  for (size_t c = 0; c < count; ++c)
    if (waiting[c] == 0) ready.push({key[c], c});
  while (!ready.empty()) {
    const size_t c = ready.top().second;
    ready.pop();
    out.order.insert(out.order.end(), members[c].begin(), members[c].end());
    if (members[c].size() > 1) out.cycles.push_back(members[c]);
    for (size_t d : after[c])
      if (--waiting[d] == 0) ready.push({key[d], d});
  }
  return out;
}

}  // namespace zlar
