// zlar: builds and maintains libraries of object modules. A run reads its
// command line, carries out one operation (r, t, d or x) and, when the
// library changed, writes it anew and renames it over the old one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zlar {

// Runs zlar with the words after the program's name; returns the exit
// status, 0 or 1. The listing and help go to `out`, messages to `err`.
int run_zlar(const std::vector<std::string>& words, std::FILE* out, std::FILE* err);

}  // namespace zlar
