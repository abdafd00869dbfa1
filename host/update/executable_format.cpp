/*
 * Decides from the ELF header and the program header table whether a file can be started on this
 * machine. The header is read and checked first, because the table's offset, entry size and count
 * come from it. Bytes are fetched only through the caller's `ReadAt`, and a read that falls short
 * counts as a refusal.
 */
#include "update/executable_format.h"

#include <elf.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "update/update_texts.h"

namespace pomizell::update {
namespace {

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
constexpr uint16_t kThisMachine = EM_NONE;  // no build of ours runs here: nothing installs
#elif defined(__x86_64__)
constexpr uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kThisMachine = EM_AARCH64;
#else
constexpr uint16_t kThisMachine = EM_NONE;  // no build of ours runs here: nothing installs
#endif

// More program headers than any program of ours has; PN_XNUM (an escape to a section) included.
constexpr uint16_t kMaxProgramHeaders = 256;

template <class T>
bool read_struct(const ReadAt& read_at, uint64_t offset, T& out) {
  // Read into bytes and then copied, so the reader needs to know nothing of the struct's type.
  std::array<uint8_t, sizeof(T)> bytes{};
  if (!read_at(offset, bytes)) return false;
  std::memcpy(&out, bytes.data(), sizeof(T));
  return true;
}

// The exact entry size lets `read_segments` step through the table by `sizeof(Elf64_Phdr)`, and
// the cap on the count bounds its buffer: 256 entries of 56 bytes are 14336 bytes. The `EM_NONE`
// test stops a file that names no machine from matching a build that supports none.
bool identifies_this_machine(const Elf64_Ehdr& header) {
  const unsigned char* ident = header.e_ident;
  return std::memcmp(ident, ELFMAG, SELFMAG) == 0 && ident[EI_CLASS] == ELFCLASS64 &&
         ident[EI_DATA] == ELFDATA2LSB && ident[EI_VERSION] == EV_CURRENT &&
         (ident[EI_OSABI] == ELFOSABI_SYSV || ident[EI_OSABI] == ELFOSABI_LINUX) &&
         header.e_machine == kThisMachine && kThisMachine != EM_NONE &&
         header.e_version == EV_CURRENT && header.e_ehsize == sizeof(Elf64_Ehdr) &&
         header.e_phentsize == sizeof(Elf64_Phdr) && header.e_phnum > 0 &&
         header.e_phnum <= kMaxProgramHeaders;
}

struct Segments {
  bool loadable = false;
  bool interpreter = false;
};

bool read_segments(const ReadAt& read_at, const Elf64_Ehdr& header, Segments& out) {
  std::vector<uint8_t> table(size_t{header.e_phnum} * sizeof(Elf64_Phdr));
  if (!read_at(header.e_phoff, table)) return false;
  for (size_t at = 0; at < table.size(); at += sizeof(Elf64_Phdr)) {
    Elf64_Phdr segment{};
    std::memcpy(&segment, table.data() + at, sizeof segment);
    // Flags are only ever set, so the order and number of the segments do not matter.
    if (segment.p_type == PT_LOAD) out.loadable = true;
    if (segment.p_type == PT_INTERP) out.interpreter = true;
  }
  return true;
}

}  // namespace

bool runs_on_this_machine(const ReadAt& read_at) {
  Elf64_Ehdr header{};
  if (!read_struct(read_at, 0, header) || !identifies_this_machine(header)) return false;
  if (header.e_type != ET_EXEC && header.e_type != ET_DYN) return false;
  Segments segments;
  if (!read_segments(read_at, header, segments) || !segments.loadable) return false;
  return header.e_type == ET_EXEC || segments.interpreter;
}

Status check_runs_on_this_machine(const ReadAt& read_at) {
  if (!runs_on_this_machine(read_at)) return fail(std::string(kNotAProgramHereText));
  return {};
}

}  // namespace pomizell::update
