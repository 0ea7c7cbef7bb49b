#pragma once

#include <cstdint>

namespace pc {

// A real-mode address: segment × 16 + offset, within the first megabyte.
struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;

    constexpr uint32_t linear() const { return (uint32_t(segment) << 4) + offset; }
    constexpr bool is_null() const { return segment == 0 && offset == 0; }
    friend constexpr bool operator==(FarPtr, FarPtr) = default;
};

constexpr uint32_t kAddressSpaceSize = 0x100000;
constexpr uint32_t kConventionalEnd = 0xA0000; // 640 KB
constexpr uint32_t kVideoWindowStart = 0xA0000;
constexpr uint32_t kVideoWindowEnd = 0xC0000;

// Variables of the BIOS data area at segment 0040h, as linear addresses.
namespace bda {
constexpr uint16_t kSegment = 0x0040;
constexpr uint32_t kBase = 0x400;
constexpr uint32_t kKeyBufferHead = kBase + 0x1A; // word: offset in segment 40h
constexpr uint32_t kKeyBufferTail = kBase + 0x1C; // word
constexpr uint32_t kKeyBuffer = kBase + 0x1E;     // 16 words
constexpr uint32_t kKeyBufferEnd = kBase + 0x3E;
constexpr uint32_t kVideoMode = kBase + 0x49;        // byte: current BIOS video mode
constexpr uint32_t kScreenColumns = kBase + 0x4A;    // word
constexpr uint32_t kRegenLength = kBase + 0x4C;      // word: bytes of one page
constexpr uint32_t kPageStart = kBase + 0x4E;        // word
constexpr uint32_t kCursorPos = kBase + 0x50;        // 8 words: column, row per page
constexpr uint32_t kCursorShape = kBase + 0x60;      // word: end line, start line
constexpr uint32_t kActivePage = kBase + 0x62;       // byte
constexpr uint32_t kCrtcPort = kBase + 0x63;         // word: 3D4h colour, 3B4h mono
constexpr uint32_t kModeSelect = kBase + 0x65;       // byte
constexpr uint32_t kPalette = kBase + 0x66;          // byte
constexpr uint32_t kTimerTicks = kBase + 0x6C;       // dword, 18.2 Hz
constexpr uint32_t kTimerOverflow = kBase + 0x70;    // byte
constexpr uint32_t kScreenRowsMinus1 = kBase + 0x84; // byte
constexpr uint32_t kCharHeight = kBase + 0x85;       // word: scan lines per character
constexpr uint32_t kEgaMisc = kBase + 0x87;          // byte
constexpr uint32_t kEgaSwitches = kBase + 0x88;      // byte
constexpr uint32_t kVgaFlags = kBase + 0x89;         // byte: VGA mode-set options
} // namespace bda

} // namespace pc
