// Whether a file is a program this machine can run: the last check of a downloaded build before it
// takes the executable's place. A build of another platform, a shared library or a script that
// verifies against the release key would otherwise be renamed over the program, fail to start,
// and leave no running build to update itself back.
//
// A file runs here when it is ELF of this machine's class, byte order and machine (64-bit,
// little-endian, x86-64 or AArch64) for the System V or Linux ABI, with program headers that hold
// a loadable segment, and it is either a fixed-address executable (ET_EXEC) or a
// position-independent executable: ET_DYN with a program interpreter (PT_INTERP). A shared object
// is ET_DYN as well but names no interpreter; it is refused. (A static PIE names none either; our
// builds link dynamically.)
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/result.h"

namespace pomizell::update {

// Reads exactly `into.size()` bytes at `offset`; false when the file has fewer there.
using ReadAt = std::function<bool(uint64_t offset, std::span<uint8_t> into)>;

bool runs_on_this_machine(const ReadAt& read_at);

// The same check, failing with kNotAProgramHereText.
Status check_runs_on_this_machine(const ReadAt& read_at);

}  // namespace pomizell::update
