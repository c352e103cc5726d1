#include "plugins/draftsrc/dwg/DwgHeaderVariables.h"

#include <cstring>

#include "plugins/draftsrc/dwg/DwgBitReader.h"
#include "plugins/draftsrc/dwg/DwgCrc16.h"
#include "plugins/draftsrc/dwg/DwgStreams.h"

namespace draftsrc {

namespace {

constexpr uint8_t kHeaderSentinel[16] = {0xCF, 0x7B, 0x1F, 0x23, 0xFD, 0xDE, 0x38, 0xA9,
                                         0x5F, 0x7C, 0x68, 0xB8, 0x4E, 0x6D, 0x33, 0x5F};

// Reads the variables in their stored order; every one before the model
// space extents is read only to be passed over.
class HeaderWalk {
  public:
    HeaderWalk(DwgSectionStreams& streams, DwgRelease release)
        : data_(streams.data), texts_(streams.Texts()), release_(release) {}

    void ReadUpToExtents(DwgHeaderVariables& variables);
    bool Failed() const { return data_.Failed(); }

  private:
    bool R13R14() const { return !DwgAtLeast(release_, DwgRelease::R2000); }
    bool From(DwgRelease first) const { return DwgAtLeast(release_, first); }
    void Bits(int count) {
        for (int i = 0; i < count; ++i) {
            data_.Bit();
        }
    }
    void Shorts(int count) {
        for (int i = 0; i < count; ++i) {
            data_.BitShort();
        }
    }
    void Longs(int count) {
        for (int i = 0; i < count; ++i) {
            data_.BitLong();
        }
    }
    void Doubles(int count) {
        for (int i = 0; i < count; ++i) {
            data_.BitDouble();
        }
    }
    void Texts(int count) {
        for (int i = 0; i < count; ++i) {
            texts_.SkipText();
        }
    }
    // From R2007 the handles sit in a stream of their own, except HANDSEED.
    void Handles(int count) {
        if (From(DwgRelease::R2007)) {
            return;
        }
        for (int i = 0; i < count; ++i) {
            data_.Handle();
        }
    }
    void Colour() {
        if (From(DwgRelease::R2004)) {
            data_.BitShort();
            data_.BitLong();
            const uint8_t names = data_.RawChar();
            Texts((names & 1) + (names >> 1 & 1));
        } else {
            data_.BitShort();
        }
    }
    // One space's user coordinate system and what follows it.
    void SpaceSystem() {
        data_.BitDouble();  // ELEVATION
        Doubles(9);         // UCSORG, UCSXDIR, UCSYDIR
        Handles(1);         // UCSNAME
        if (From(DwgRelease::R2000)) {
            Handles(1);
            data_.BitShort();
            Handles(1);
            Doubles(18);
        }
    }

    DwgBitReader& data_;
    DwgBitReader& texts_;
    DwgRelease release_;
};

void HeaderWalk::ReadUpToExtents(DwgHeaderVariables& variables) {
    if (From(DwgRelease::R2013)) {
        data_.BitLongLong();  // REQUIREDVERSIONS
    }
    Doubles(4);
    Texts(4);
    Longs(2);
    if (R13R14()) {
        data_.BitShort();
    }
    if (!From(DwgRelease::R2004)) {
        Handles(1);  // the current viewport
    }
    Bits(2);  // DIMASO, DIMSHO
    if (R13R14()) {
        Bits(1);  // DIMSAV
    }
    Bits(7);  // PLINEGEN to LIMCHECK
    if (R13R14()) {
        Bits(1);  // BLIPMODE
    }
    if (From(DwgRelease::R2004)) {
        Bits(1);
    }
    Bits(4);  // USRTIMER, SKPOLY, ANGDIR, SPLFRAME
    if (R13R14()) {
        Bits(2);  // ATTREQ, ATTDIA
    }
    Bits(2);  // MIRRTEXT, WORLDVIEW
    if (R13R14()) {
        Bits(1);  // WIREFRAME
    }
    Bits(3);  // TILEMODE, PLIMCHECK, VISRETAIN
    if (R13R14()) {
        Bits(1);  // DELOBJ
    }
    Bits(2);           // DISPSILH, PELLIPSE
    data_.BitShort();  // PROXYGRAPHICS
    if (R13R14()) {
        data_.BitShort();  // DRAGMODE
    }
    Shorts(5);  // TREEDEPTH to AUPREC
    if (R13R14()) {
        data_.BitShort();  // OSMODE
    }
    data_.BitShort();  // ATTMODE
    if (R13R14()) {
        data_.BitShort();  // COORDS
    }
    data_.BitShort();  // PDMODE
    if (R13R14()) {
        data_.BitShort();  // PICKSTYLE
    }
    if (From(DwgRelease::R2004)) {
        Longs(3);
    }
    Shorts(19);   // USERI1 to TEXTQLTY
    Doubles(21);  // LTSCALE to CELTSCALE
    if (!From(DwgRelease::R2007)) {
        Texts(1);  // MENUNAME
    }
    Longs(4);  // TDCREATE, TDUPDATE
    if (From(DwgRelease::R2004)) {
        Longs(3);
    }
    Longs(4);        // TDINDWG, TDUSRTIMER
    Colour();        // CECOLOR
    data_.Handle();  // HANDSEED, always in the data
    Handles(3);      // CLAYER, TEXTSTYLE, CELTYPE
    if (From(DwgRelease::R2007)) {
        Handles(1);  // CMATERIAL
    }
    Handles(2);  // DIMSTYLE, CMLSTYLE
    if (From(DwgRelease::R2000)) {
        data_.BitDouble();  // PSVPSCALE
    }
    Doubles(9);  // paper space INSBASE, EXTMIN, EXTMAX
    data_.RawDouble2();
    data_.RawDouble2();  // LIMMIN, LIMMAX
    SpaceSystem();
    Doubles(3);  // model space INSBASE
    variables.extentMin = data_.BitDouble3();
    variables.extentMax = data_.BitDouble3();
}

}  // namespace

bool ReadDwgHeaderVariables(const DwgSections& sections, DwgHeaderVariables& variables,
                            std::string& reason) {
    const std::span<const uint8_t> bytes = sections.header;
    if (bytes.size() < 22 || std::memcmp(bytes.data(), kHeaderSentinel, 16) != 0) {
        reason = "the header variables do not start with their sentinel";
        return false;
    }
    DwgSectionStreams streams;
    if (!OpenDwgSectionStreams(bytes.subspan(16), sections, streams)) {
        reason = "the header variables are cut short";
        return false;
    }
    if (!DwgAtLeast(sections.release, DwgRelease::R2004)) {
        const std::size_t size = static_cast<std::size_t>(bytes[16] | bytes[17] << 8 |
                                                          bytes[18] << 16 | bytes[19] << 24);
        if (bytes.size() < size + 22 ||
            DwgCrc16(0xC0C1, bytes.subspan(16, size + 4)) !=
                static_cast<uint16_t>(bytes[20 + size] | bytes[21 + size] << 8)) {
            reason = "the header variables checksum does not match";
            return false;
        }
    }
    HeaderWalk walk(streams, sections.release);
    walk.ReadUpToExtents(variables);
    if (walk.Failed()) {
        reason = "the header variables are cut short";
        return false;
    }
    return true;
}

}  // namespace draftsrc
