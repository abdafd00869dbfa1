// Files that look like programs, built byte by byte for the format checks: ELF images of any
// class, byte order, machine and type, with or without a program interpreter, a PE file and a
// script. Each is `size` bytes long (at least its headers), the rest filled with a pattern.
#pragma once

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace pomizell::update::testing {

inline uint16_t this_machine() {
#if defined(__aarch64__)
  return EM_AARCH64;
#else
  return EM_X86_64;
#endif
}

// A machine that is not this one.
inline uint16_t other_machine() { return this_machine() == EM_AARCH64 ? EM_X86_64 : EM_AARCH64; }

struct ElfShape {
  uint16_t type = ET_DYN;
  bool interpreter = true;  // with PT_INTERP: a position-independent executable
  uint16_t machine = this_machine();
  unsigned char elf_class = ELFCLASS64;
  unsigned char byte_order = ELFDATA2LSB;
  bool loadable = true;  // with a PT_LOAD segment
};

inline std::string patterned(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

// A 64-bit image; a 32-bit or big-endian shape only changes the identification bytes, which is
// all a loader for this machine needs to refuse it.
inline std::string elf_image(const ElfShape& shape, size_t size = 10'500) {
  const char interpreter[] = "/lib64/ld-linux-x86-64.so.2";
  const size_t headers = sizeof(Elf64_Ehdr) + 2 * sizeof(Elf64_Phdr);
  std::string bytes = patterned(std::max(size, headers + sizeof interpreter));

  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = shape.elf_class;
  header.e_ident[EI_DATA] = shape.byte_order;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_ident[EI_OSABI] = ELFOSABI_SYSV;
  header.e_type = shape.type;
  header.e_machine = shape.machine;
  header.e_version = EV_CURRENT;
  header.e_entry = 0x1000;
  header.e_phoff = sizeof(Elf64_Ehdr);
  header.e_ehsize = sizeof(Elf64_Ehdr);
  header.e_phentsize = sizeof(Elf64_Phdr);
  header.e_phnum = 2;
  std::memcpy(bytes.data(), &header, sizeof header);

  Elf64_Phdr segments[2]{};
  segments[0].p_type = shape.interpreter ? PT_INTERP : PT_NOTE;
  segments[0].p_offset = headers;
  segments[0].p_filesz = sizeof interpreter;
  segments[1].p_type = shape.loadable ? PT_LOAD : PT_NOTE;
  segments[1].p_flags = PF_R | PF_X;
  segments[1].p_filesz = bytes.size();
  segments[1].p_memsz = bytes.size();
  segments[1].p_align = 0x1000;
  std::memcpy(bytes.data() + sizeof(Elf64_Ehdr), segments, sizeof segments);
  std::memcpy(bytes.data() + headers, interpreter, sizeof interpreter);
  return bytes;
}

// A position-independent executable of this machine, as our builds are.
inline std::string program_image(size_t size = 10'500) { return elf_image({}, size); }

// A Windows program: the DOS stub's "MZ", and at the offset it names, "PE\0\0" for x86-64.
inline std::string pe_image(size_t size = 10'500) {
  std::string bytes = patterned(size);
  bytes.replace(0, 2, "MZ");
  const uint32_t pe_offset = 0x80;
  std::memcpy(bytes.data() + 0x3c, &pe_offset, sizeof pe_offset);
  bytes.replace(pe_offset, 6, std::string("PE\0\0\x64\x86", 6));
  return bytes;
}

inline std::string script_image() { return "#!/bin/sh\nexec /bin/true \"$@\"\n"; }

}  // namespace pomizell::update::testing
