#pragma once
// The version block of a program file, read the way the Windows version calls
// read a program's version resource.
//
// An ELF program file has no resource section, so the block travels in a
// section of its own, kVersionSectionName, which the build adds to the
// executable (cmake/ZmVersionBlock.cmake). The section is not loaded into
// memory: the block is only ever read from the file, like a resource.
//
// The block is a tree of nodes in the layout of the 16-bit version resource,
// little-endian, every node starting on a 4-byte boundary of the block:
//   uint16 length        the whole node with its children, in bytes
//   uint16 value length  in bytes, the terminating zero of a text included
//   key                  ASCII, zero-terminated, padded to 4 bytes
//   value                padded to 4 bytes
//   children
// The root "VS_VERSION_INFO" holds the fixed file information (52 bytes) and
// the children "StringFileInfo" and "VarFileInfo". "StringFileInfo" holds one
// table per language and code page, keyed by eight hex digits ("041904E3":
// language 0419, code page 04E3 = 1251), whose values are zero-terminated
// texts in that code page.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline constexpr const char* kVersionSectionName = ".zm_version";
inline constexpr std::uint32_t kVersionFixedSignature = 0xFEEF04BD;

// Size of the version block of AFileName (a UTF-8 path), 0 when the file
// cannot be read, is not a 64-bit ELF file of this machine's byte order, or
// carries no well-formed block.
[[nodiscard]] std::uint32_t GetFileVersionInfoSize(const std::string& AFileName);

// Reads the block of AFileName into AData (at least the size answered above).
// False when the file carries no block or AData is too small for it.
[[nodiscard]] bool GetFileVersionInfo(const std::string& AFileName, std::span<std::uint8_t> AData);

// Queries a text value of a block: ASubBlock is "\StringFileInfo\<table>\<key>",
// keys matched without regard to case. AText is the value up to its first zero,
// decoded from the table's code page; ALength counts the stored value in code
// page units with its terminating zero, so an empty value answers 1. False when
// the path is not there or the block is malformed.
bool VerQueryValue(std::span<const std::uint8_t> ABlock, std::u16string_view ASubBlock,
                   std::u16string& AText, std::uint32_t& ALength);
