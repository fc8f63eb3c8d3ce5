// The fuzz targets that one replaying program holds, each under its name.
#pragma once

#include <cstddef>
#include <cstdint>

using FuzzEntry = int (*)(const uint8_t *data, size_t size);

// Makes the target NAME known to the program; returns true.
bool fuzz_replay_register(const char *name, FuzzEntry entry);
