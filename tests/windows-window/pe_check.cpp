// Checks one property of a Windows executable by reading its file (a host
// program: it runs where the cross build runs, without Windows or Wine).
//   pe_check FILE machine i386|x86-64
//   pe_check FILE subsystem gui|console
//   pe_check FILE imports DLL...          (it imports DLLs, each one of these)
//   pe_check FILE icon NAME WIDTH HEIGHT BITS
//   pe_check FILE manifest                (Common-Controls 6, asInvoker)
//   pe_check FILE version A.B.C.D
//   pe_check FILE rcdata NAME CONTENT-FILE
// Prints what does not hold; exits 0 when everything holds, 1 otherwise.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/windows-window/expect.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Throws when the file cannot be opened. An empty file gives an empty vector, which `PeFile`
// refuses as truncated at its first header read.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Folds ASCII letters only, whatever the locale, so that "KERNEL32.dll" and "kernel32.dll" compare
// equal.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// A PE image read from its file: headers, sections and the resource tree.
class PeFile {
public:
    explicit PeFile(Bytes bytes) : bytes_(std::move(bytes))
    {
        // The field at 0x3C holds the file offset of the PE signature; 0x4550 is "PE" followed by
        // two zero bytes, read as little-endian.
        const uint32_t pe = U32(0x3C);
        if (U32(pe) != 0x4550)
            throw std::runtime_error("not a PE file");
        machine_ = U16(pe + 4);
        // The 20-byte file header follows the 4-byte signature, so the optional header starts at
        // 24. Its size is read from the file because the section table begins right after it.
        const uint16_t sections = U16(pe + 6), optionalSize = U16(pe + 20);
        const uint32_t optional = pe + 24;
        const bool pe32plus = U16(optional) == 0x20B;
        // Offset 68 serves both formats: the wider image base of PE32+ takes the place of a field
        // that only PE32 has.
        subsystem_ = U16(optional + 68);
        // PE32+ widens four stack and heap sizes from 4 to 8 bytes, which moves the directories
        // from 96 to 112. Each directory entry takes 8 bytes; imports are entry 1 and resources
        // entry 2.
        const uint32_t directories = optional + (pe32plus ? 112 : 96);
        importRva_ = U32(directories + 8);
        resourceRva_ = U32(directories + 16);
        // Section headers are 40 bytes each. The larger of the size in memory and the size in the
        // file is kept: 0x1234 and 0x1400 give 0x1400.
        for (uint32_t s = optional + optionalSize, i = 0; i < sections; ++i, s += 40)
            sections_.push_back({U32(s + 12), std::max(U32(s + 8), U32(s + 16)), U32(s + 20)});
    }

    uint16_t Machine() const { return machine_; }
    uint16_t Subsystem() const { return subsystem_; }

    std::vector<std::string> ImportedDlls() const
    {
        std::vector<std::string> dlls;
        // Import descriptors are 20 bytes each, and the list ends at one whose name address, at
        // offset 12, is zero.
        for (uint32_t d = Offset(importRva_); U32(d + 12) != 0; d += 20)
            dlls.push_back(CString(Offset(U32(d + 12))));
        return dlls;
    }

    // The data of resource `type`/`name` (an id as decimal digits, or a
    // name), first language; nothing when it is not there.
    std::optional<Bytes> Resource(const std::string& type, const std::string& name) const
    {
        // The tree has three levels: type, name, language. Offsets inside it count from `root`,
        // not from the directory that holds them.
        const uint32_t root = Offset(resourceRva_);
        std::optional<uint32_t> typeDir = Entry(root, root, type);
        if (!typeDir)
            return std::nullopt;
        // The high bit only marks a subdirectory and must be masked off before the offset is used.
        std::optional<uint32_t> nameDir = Entry(root, root + (*typeDir & 0x7FFFFFFF), name);
        if (!nameDir)
            return std::nullopt;
        const uint32_t languages = root + (*nameDir & 0x7FFFFFFF);
        // Takes the first language entry, just past the 16-byte directory header; its second half
        // is the offset.
        const uint32_t leaf = root + (U32(languages + 16 + 4) & 0x7FFFFFFF);
        // Unlike the tree's own offsets, the leaf holds an image address, so it goes through
        // `Offset`.
        const uint32_t data = Offset(U32(leaf)), size = U32(leaf + 4);
        return Bytes(bytes_.begin() + data, bytes_.begin() + data + size);
    }

    // The ids or names of every resource of `type`.
    std::vector<std::string> ResourceNames(const std::string& type) const
    {
        const uint32_t root = Offset(resourceRva_);
        std::vector<std::string> names;
        if (std::optional<uint32_t> typeDir = Entry(root, root, type))
            ForEachEntry(root, root + (*typeDir & 0x7FFFFFFF),
                         [&](const std::string& entryName, uint32_t) { names.push_back(entryName); });
        return names;
    }

private:
    struct Section {
        uint32_t rva, size, fileOffset;
    };

    uint16_t U16(uint32_t at) const { return static_cast<uint16_t>(At(at) | At(at + 1) << 8); }
    // The cast comes before the shift because a 16-bit value of 0x8000 or more, promoted to int,
    // would overflow when shifted by 16.
    uint32_t U32(uint32_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
    // The integer and string readers all end here, so a header field or a missing terminator past
    // the end throws instead of reading beyond the buffer.
    unsigned char At(uint32_t at) const
    {
        if (at >= bytes_.size())
            throw std::runtime_error("truncated file");
        return bytes_[at];
    }
    std::string CString(uint32_t at) const
    {
        std::string text;
        for (char c; (c = static_cast<char>(At(at))) != '\0'; ++at)
            text += c;
        return text;
    }
    // Turns an address in the loaded image into a file position. With a section at 0x1000 stored
    // at 0x400, address 0x1010 becomes 0x410.
    uint32_t Offset(uint32_t rva) const
    {
        for (const Section& s : sections_)
            if (rva >= s.rva && rva < s.rva + s.size)
                return rva - s.rva + s.fileOffset;
        throw std::runtime_error("address outside every section");
    }

    // Calls `visit(name, offsetToData)` for each entry of the directory at
    // `dir`; names are upper case as resource compilers store them.
    template <class Visit>
    void ForEachEntry(uint32_t root, uint32_t dir, Visit visit) const
    {
        // Entries with names and entries with ids are counted separately but lie in one array, 8
        // bytes each.
        const unsigned count = U16(dir + 12) + U16(dir + 14);
        for (unsigned i = 0; i < count; ++i) {
            const uint32_t entry = dir + 16 + 8 * i, id = U32(entry);
            std::string name;
            // A set high bit means the rest is the offset of a counted UTF-16 string. Each unit is
            // narrowed to one char, so only names in plain ASCII compare reliably.
            if (id & 0x80000000) {
                const uint32_t text = root + (id & 0x7FFFFFFF);
                for (unsigned c = 0; c < U16(text); ++c)
                    name += static_cast<char>(U16(text + 2 + 2 * c));
            } else {
                name = std::to_string(id);
            }
            // The offset is passed on with its subdirectory bit still set; callers mask it.
            visit(name, U32(entry + 4));
        }
    }
    std::optional<uint32_t> Entry(uint32_t root, uint32_t dir, const std::string& name) const
    {
        std::optional<uint32_t> found;
        ForEachEntry(root, dir, [&](const std::string& entryName, uint32_t data) {
            if (entryName == name)
                found = data;
        });
        return found;
    }

    Bytes bytes_;
    uint16_t machine_, subsystem_;
    // Addresses in the loaded image, not file positions: pass them through `Offset` before
    // reading.
    uint32_t importRva_, resourceRva_;
    std::vector<Section> sections_;
};

using expect::Expect;

// `at` throws std::out_of_range on a short record, which `main` reports as a failure.
unsigned Le16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
unsigned long Le32(const Bytes& b, std::size_t at)
{
    return Le16(b, at) | static_cast<unsigned long>(Le16(b, at + 2)) << 16;
}

// The string values of a version record, and its fixed file and product
// versions as "a.b.c.d".
struct VersionRecord {
    // Both stay empty when the record has no fixed block, so the comparison in `CheckVersion` then
    // fails.
    std::string fileVersion, productVersion;
    std::map<std::string, std::string> strings;
};

// Walks one node of a version record (length, value length, type, key,
// value, children) and its children.
void ReadVersionNode(const Bytes& b, std::size_t at, VersionRecord& record, int depth)
{
    // `length` is in bytes and covers the children too; `valueLength` counts 16-bit units when
    // `type` is 1 (text) and bytes otherwise.
    const std::size_t length = Le16(b, at), valueLength = Le16(b, at + 2), type = Le16(b, at + 4);
    const std::size_t end = at + length;
    std::string key;
    std::size_t p = at + 6;
    for (; Le16(b, p) != 0; p += 2)
        key += static_cast<char>(Le16(b, p));
    // Skips the key's terminator, then rounds up to a multiple of 4. For the root key
    // VS_VERSION_INFO the terminator is at 36, so the value starts at 40.
    p = (p + 2 + 3) & ~std::size_t{3};
    if (depth == 0 && valueLength >= 52 && Le32(b, p) == 0xFEEF04BD) {
        auto version = [&](std::size_t ms) {
            return std::to_string(Le32(b, ms) >> 16) + "." + std::to_string(Le32(b, ms) & 0xFFFF) + "." +
                std::to_string(Le32(b, ms + 4) >> 16) + "." + std::to_string(Le32(b, ms + 4) & 0xFFFF);
        };
        record.fileVersion = version(p + 8);
        record.productVersion = version(p + 16);
    }
    if (depth == 3) {  // StringFileInfo / language block / string
        std::string value;
        for (std::size_t c = 0; c < valueLength && Le16(b, p + 2 * c) != 0; ++c)
            value += static_cast<char>(Le16(b, p + 2 * c));
        // The language block is not part of the key, so with several languages the last value read
        // for a name stays.
        record.strings[key] = value;
    }
    p += type == 1 ? 2 * valueLength : valueLength;
    p = (p + 3) & ~std::size_t{3};
    // A child needs at least its 6-byte header. A zero length has to end the loop, since `p` would
    // not advance past it.
    while (p + 6 <= end && Le16(b, p) != 0) {
        ReadVersionNode(b, p, record, depth + 1);
        p = (p + Le16(b, p) + 3) & ~std::size_t{3};
    }
}

void CheckVersion(const PeFile& pe, const std::string& version)
{
    // Type 16 is the version resource.
    std::optional<Bytes> data = pe.Resource("16", "1");
    Expect(data.has_value(), "a version record (VS_VERSION_INFO, id 1)");
    if (!data)
        return;
    VersionRecord record;
    ReadVersionNode(*data, 0, record, 0);
    Expect(record.fileVersion == version, "fixed file version " + record.fileVersion);
    Expect(record.productVersion == version, "fixed product version " + record.productVersion);
    const std::map<std::string, std::string> expected{
        {"Comments", ""},     {"CompanyName", ""},        {"FileDescription", ""}, {"FileVersion", version},
        {"InternalName", ""}, {"LegalCopyright", ""},     {"LegalTrademarks", ""}, {"OriginalFilename", ""},
        {"ProductName", ""},  {"ProductVersion", version}};
    // `count` is tested before `[]` because `[]` would insert a missing name, hide its absence and
    // upset the size comparison after the loop.
    for (const auto& [name, value] : expected)
        Expect(record.strings.count(name) && record.strings[name] == value,
               "string " + name + " = \"" + value + "\", found " +
                   (record.strings.count(name) ? "\"" + record.strings[name] + "\"" : "none"));
    Expect(record.strings.size() == expected.size(), "no other strings in the version record");
}

void CheckIcon(const PeFile& pe, const std::string& name, unsigned width, unsigned height, unsigned bits)
{
    std::optional<Bytes> group = pe.Resource("14", name);
    Expect(group.has_value(), "icon group " + name);
    if (!group)
        return;
    // The group starts with a 6-byte header whose count is at 4; the first image's entry follows
    // at 6.
    Expect(Le16(*group, 4) == 1, "one image in " + name);
    // The group stores width and height in one byte each, with 256 written as 0, which the
    // remainder reproduces.
    Expect(group->at(6) == width % 256 && group->at(7) == height % 256 && Le16(*group, 12) == bits,
           "the group names a " + std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(bits) +
               "-bit image");
    // The entry ends with the id of the image resource, at 6 + 12 = 18; type 3 holds the images
    // themselves.
    std::optional<Bytes> image = pe.Resource("3", std::to_string(Le16(*group, 18)));
    // The bitmap header counts the colour rows and the mask rows together, so an icon 32 high
    // states 64.
    Expect(image && Le32(*image, 4) == width && Le32(*image, 8) == 2 * height && Le16(*image, 14) == bits,
           "the image itself is " + std::to_string(width) + "x" + std::to_string(height) + ", " + std::to_string(bits) +
               " bits");
}

void CheckManifest(const PeFile& pe)
{
    Expect(pe.ResourceNames("24") == std::vector<std::string>{"1"}, "exactly one manifest, id 1");
    std::optional<Bytes> data = pe.Resource("24", "1");
    // A missing manifest becomes empty text, so each part below is reported as well.
    const std::string text = data ? std::string(data->begin(), data->end()) : "";
    // A plain text search, not XML parsing: spacing and quote marks must match exactly, and it
    // does not matter which element holds a part.
    for (const char* part :
         {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"", "processorArchitecture=\"*\"",
          "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\"", "level=\"asInvoker\"", "uiAccess=\"false\""})
        Expect(text.find(part) != std::string::npos, std::string("the manifest says ") + part);
}

int Run(const std::vector<std::string>& args)
{
    // `at` is used for the arguments so that a missing one throws and ends in `main` as a failure;
    // an unknown machine name does the same.
    const PeFile pe(ReadFile(args.at(0)));
    const std::string& check = args.at(1);
    if (check == "machine") {
        const std::map<std::string, uint16_t> machines{{"i386", 0x14C}, {"x86-64", 0x8664}};
        Expect(pe.Machine() == machines.at(args.at(2)), "machine " + args.at(2));
    } else if (check == "subsystem") {
        // 2 is the graphical subsystem and 3 the console one.
        Expect(pe.Subsystem() == (args.at(2) == "gui" ? 2 : 3), "subsystem " + args.at(2));
    } else if (check == "imports") {
        std::vector<std::string> allowed;
        for (std::size_t i = 2; i < args.size(); ++i)
            allowed.push_back(Lower(args[i]));
        const std::vector<std::string> dlls = pe.ImportedDlls();
        // A program imports at least kernel32: none read means the directory was not.
        Expect(!dlls.empty(), "the import directory names at least one DLL");
        // The check goes one way: a listed DLL that the program does not import is no failure.
        for (const std::string& dll : dlls)
            Expect(std::find(allowed.begin(), allowed.end(), Lower(dll)) != allowed.end(),
                   "imports " + dll + ", which is not one of Windows' own DLLs listed");
    } else if (check == "icon") {
        CheckIcon(pe, args.at(2), std::stoul(args.at(3)), std::stoul(args.at(4)), std::stoul(args.at(5)));
    } else if (check == "manifest") {
        CheckManifest(pe);
    } else if (check == "version") {
        CheckVersion(pe, args.at(2));
    } else if (check == "rcdata") {
        // Type 10 is RCDATA. The content must match the file byte for byte, and a missing resource
        // fails both checks.
        std::optional<Bytes> data = pe.Resource("10", args.at(2));
        Expect(data.has_value(), "an RCDATA resource " + args.at(2));
        Expect(data && *data == ReadFile(args.at(3)), args.at(2) + " holds exactly " + args.at(3));
    } else {
        throw std::runtime_error("unknown check " + check);
    }
    return expect::ExitCode();
}

}  // namespace

// An exception prints the same FAILED prefix and gives the same exit code as a check that does not
// hold, so a caller sees one kind of failure.
int main(int argc, char** argv)
{
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& failure) {
        std::printf("FAILED: %s\n", failure.what());
        return 1;
    }
}
