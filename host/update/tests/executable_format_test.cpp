// The last check before a downloaded build takes the executable's place: only a program of this
// machine passes; builds of other platforms, libraries, scripts and broken headers do not.
#include "update/executable_format.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstddef>
#include <functional>

#include "minisign_tool.h"
#include "program_images.h"

namespace pomizell::update {
namespace {

using testing::elf_image;
using testing::ElfShape;

// The reader keeps a reference, so the string must outlive it. The length is compared with what
// remains after `offset`, since adding the two could wrap: in a 100-byte file, 20 bytes at offset
// 90 are refused because 20 > 10.
ReadAt reader_of(const std::string& file) {
  return [&file](uint64_t offset, std::span<uint8_t> into) {
    if (offset > file.size() || into.size() > file.size() - offset) return false;
    std::memcpy(into.data(), file.data() + offset, into.size());
    return true;
  };
}

// `file` is a function, so that an image is built when its test runs and not while the cases are
// being registered.
struct FormatCase {
  const char* name;
  std::function<std::string()> file;
  bool runs;
};

class ExecutableFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExecutableFormat, OnlyAProgramOfThisMachineRunsHere) {
  // Kept in a local because both readers below refer to it.
  const std::string file = GetParam().file();
  EXPECT_EQ(runs_on_this_machine(reader_of(file)), GetParam().runs);
  Status checked = check_runs_on_this_machine(reader_of(file));
  // The plain answer and the status have to agree in every case; the text is checked only for the
  // refused ones.
  EXPECT_EQ(checked.ok(), GetParam().runs);
  if (!checked) {
    EXPECT_EQ(checked.error(),
              "내려받은 파일이 이 컴퓨터에서 실행할 수 있는 프로그램이 아니라서 설치하지 않아요.");
  }
}

std::string with_byte(std::string file, size_t at, unsigned char value) {
  file[at] = static_cast<char>(value);
  return file;
}

// Finds a real library through the address of one of its functions: `dladdr` names the file that
// `sodium_init` was loaded from. This needs libsodium linked as a shared library.
std::string shared_library_on_disk() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&sodium_init), &info) == 0) return {};
  return testing::read_file(info.dli_fname);
}

// Position-independent programs and shared libraries have the same ELF type, so the first case and
// SharedObject differ only in the interpreter. A fixed-address program passes without one. The two
// cuts hit different reads: 40 bytes end inside the 64-byte file header, while 100 leave 36 bytes
// after it, less than one 56-byte program header.
INSTANTIATE_TEST_SUITE_P(
    Files, ExecutableFormat,
    ::testing::Values(
        FormatCase{"PositionIndependentExecutable", [] { return elf_image({}); }, true},
        FormatCase{"FixedAddressExecutable",
                   [] { return elf_image({.type = ET_EXEC, .interpreter = false}); }, true},
        FormatCase{"DynamicFixedAddressExecutable", [] { return elf_image({.type = ET_EXEC}); },
                   true},
        FormatCase{"ThisTestProgram", [] { return testing::read_file("/proc/self/exe"); }, true},
        FormatCase{"SharedObject", [] { return elf_image({.interpreter = false}); }, false},
        FormatCase{"SharedLibraryOnDisk", shared_library_on_disk, false},
        FormatCase{"OtherMachine", [] { return elf_image({.machine = testing::other_machine()}); },
                   false},
        FormatCase{"ThirtyTwoBit", [] { return elf_image({.elf_class = ELFCLASS32}); }, false},
        FormatCase{"BigEndian", [] { return elf_image({.byte_order = ELFDATA2MSB}); }, false},
        FormatCase{"Relocatable", [] { return elf_image({.type = ET_REL}); }, false},
        FormatCase{"CoreDump", [] { return elf_image({.type = ET_CORE}); }, false},
        FormatCase{"NoLoadableSegment", [] { return elf_image({.loadable = false}); }, false},
        FormatCase{"OtherOperatingSystem",
                   [] { return with_byte(elf_image({}), EI_OSABI, ELFOSABI_FREEBSD); }, false},
        FormatCase{"HeaderCutShort", [] { return elf_image({}).substr(0, 40); }, false},
        FormatCase{"ProgramHeadersCutShort", [] { return elf_image({}).substr(0, 100); }, false},
        FormatCase{"ProgramHeadersPastTheEnd",
                   [] {
                     std::string file = elf_image({});
                     // Byte 3 of the little-endian offset is worth 2^24 per unit, so 0x7f puts the
                     // program headers more than 2 billion bytes into the file.
                     file[offsetof(Elf64_Ehdr, e_phoff) + 3] = 0x7f;  // far beyond the file
                     return file;
                   },
                   false},
        FormatCase{"WindowsProgram", [] { return testing::pe_image(); }, false},
        FormatCase{"ShellScript", [] { return testing::script_image(); }, false},
        FormatCase{"Empty", [] { return std::string(); }, false}),
    [](const ::testing::TestParamInfo<FormatCase>& param) { return param.param.name; });

}  // namespace
}  // namespace pomizell::update
