#include "plugins/draftsrc/dwg/DwgObject.h"

#include "plugins/draftsrc/dwg/DwgCodePage.h"
#include "plugins/draftsrc/dwg/DwgStreams.h"

namespace draftsrc {

bool DwgObject::Open(const DwgSections& sections, uint64_t offset) {
    release_ = sections.release;
    const std::span<const uint8_t> all = sections.objects;
    // The object's size: a modular short of up to four bytes, then from
    // R2010 its handle bits in a modular char of up to nine.
    constexpr uint64_t kLongestPrefix = 13;
    if (offset >= all.size() || !sections.LoadObjects(offset, kLongestPrefix)) {
        return false;
    }
    DwgBitReader prefix(all.subspan(offset), release_);
    const uint64_t size = prefix.ModularShort();
    uint64_t handleBits = 0;
    if (From(DwgRelease::R2010)) {
        handleBits = static_cast<uint64_t>(prefix.ModularChar(true));
    }
    const uint64_t start = offset + prefix.Position() / 8;
    if (prefix.Failed() || size == 0 || size > all.size() - start || handleBits > size * 8 ||
        !sections.LoadObjects(start, size)) {
        return false;
    }
    // The reader's bytes run on past the object so that its last bytes are
    // read as fast as the rest; its limit is the object's end.
    data = DwgBitReader(all.subspan(start), release_, DwgCodePageNumber(sections.codePage));
    data.SetEnd(size * 8);
    type = data.ObjectType();
    handleStart_ = size * 8;
    if (From(DwgRelease::R2010)) {
        handleStart_ = size * 8 - handleBits;
    } else if (From(DwgRelease::R2000)) {
        handleStart_ = static_cast<uint32_t>(data.RawLong());
    }
    handle = data.Handle().value;
    SkipExtendedData();
    separateTexts_ = false;
    if (handleStart_ > size * 8 || data.Failed()) {
        return false;
    }
    handles = data;
    handles.Seek(handleStart_);
    if (From(DwgRelease::R2007)) {
        separateTexts_ = LocateStringStream(data, handleStart_, strings_);
    }
    if (From(DwgRelease::R2000)) {
        data.SetEnd(handleStart_);
    }
    if (!separateTexts_) {
        strings_ = DwgBitReader();
    }
    return !data.Failed();
}

void DwgObject::SkipExtendedData() {
    extendedStart_ = data.Position();
    for (int16_t size = data.BitShort(); size != 0 && !data.Failed(); size = data.BitShort()) {
        data.Handle();
        data.Seek(data.Position() + static_cast<uint64_t>(static_cast<uint16_t>(size)) * 8);
    }
    extendedEnd_ = data.Position();
}

DwgBitReader DwgObject::ExtendedData() const {
    DwgBitReader extended = data;
    extended.Seek(extendedStart_);
    extended.SetEnd(extendedEnd_);
    return extended;
}

void DwgObject::ReadOwnerReactorsDictionary(int32_t reactors, bool hasDictionary, bool ownerPresent,
                                            uint64_t& owner) {
    if (From(DwgRelease::R13) && !From(DwgRelease::R2000)) {
        handles.Seek(handleStart_);
    }
    if (ownerPresent) {
        owner = NextHandle();
    }
    if (reactors < 0 || static_cast<uint64_t>(reactors) > handles.BitsLeft() / 8) {
        handles.Fail();
        return;
    }
    for (int32_t i = 0; i < reactors; ++i) {
        handles.Handle();
    }
    if (hasDictionary) {
        handles.Handle();
    }
}

// Before R2000 the handle stream is located by a size stored after the
// common data rather than after the type: the data ends where it begins.
bool DwgObject::SplitHandleStreamBeforeR2000() {
    if (From(DwgRelease::R2000)) {
        return true;
    }
    handleStart_ = static_cast<uint32_t>(data.RawLong());
    if (handleStart_ > data.End()) {
        return false;
    }
    handles = data;
    data.SetEnd(handleStart_);
    return true;
}

// Whether a dictionary handle follows the reactors (always before R2004); from
// R2013 a data-store flag comes after it.
bool DwgObject::ReadDictionaryPresence() {
    bool hasDictionary = true;
    if (From(DwgRelease::R2004)) {
        hasDictionary = data.Bit() == 0;
    }
    if (From(DwgRelease::R2013)) {
        data.Bit();  // data-store data
    }
    return hasDictionary;
}

bool DwgObject::ReadObjectCommon() {
    if (!SplitHandleStreamBeforeR2000()) {
        return false;
    }
    const int32_t reactors = data.BitLong();
    const bool hasDictionary = ReadDictionaryPresence();
    uint64_t owner = 0;
    ReadOwnerReactorsDictionary(reactors, hasDictionary, true, owner);
    return !Failed();
}

bool DwgObject::ReadEntityCommon(DwgEntityCommon& common) {
    if (data.Bit() == 1) {  // a graphic image
        const uint64_t bytes =
            From(DwgRelease::R2010) ? data.BitLongLong() : static_cast<uint32_t>(data.RawLong());
        if (bytes > data.BitsLeft() / 8) {
            return false;
        }
        data.Seek(data.Position() + bytes * 8);
    }
    if (!SplitHandleStreamBeforeR2000()) {
        return false;
    }
    common.entityMode = data.BitPair();
    const int32_t reactors = data.BitLong();
    const bool hasDictionary = ReadDictionaryPresence();
    const bool r13r14 = !From(DwgRelease::R2000);
    bool linetypeByLayer = true;
    if (r13r14) {
        linetypeByLayer = data.Bit() == 1;
    }
    common.noLinks = true;
    if (!From(DwgRelease::R2004)) {
        common.noLinks = data.Bit() == 1;
    }
    bool hasBookHandle = false;
    common.colour = data.EntityColour(hasBookHandle);
    data.BitDouble();  // linetype scale
    common.linetypeFlags = r13r14 ? (linetypeByLayer ? 0 : 3) : 0;
    int plotStyleFlags = 0;
    int materialFlags = 0;
    bool visualStyles[3] = {false, false, false};
    if (!r13r14) {
        common.linetypeFlags = data.BitPair();
        plotStyleFlags = data.BitPair();
    }
    if (From(DwgRelease::R2007)) {
        materialFlags = data.BitPair();
        data.RawChar();  // shadows
    }
    if (From(DwgRelease::R2010)) {
        for (bool& present : visualStyles) {
            present = data.Bit() == 1;
        }
    }
    data.BitShort();  // invisibility
    if (!r13r14) {
        data.RawChar();  // line weight
    }

    ReadOwnerReactorsDictionary(reactors, hasDictionary, common.entityMode == 0, common.owner);
    if (r13r14) {
        common.layer = NextHandle();
        if (!linetypeByLayer) {
            common.linetype = NextHandle();
        }
    }
    if (!common.noLinks) {
        common.previous = NextHandle();
        common.next = NextHandle();
    }
    if (hasBookHandle) {
        handles.Handle();
    }
    if (!r13r14) {
        common.layer = NextHandle();
        if (common.linetypeFlags == 3) {
            common.linetype = NextHandle();
        }
        if (materialFlags == 3) {
            handles.Handle();
        }
        if (plotStyleFlags == 3) {
            handles.Handle();
        }
        for (const bool present : visualStyles) {
            if (present) {
                handles.Handle();
            }
        }
    }
    return !Failed();
}

}  // namespace draftsrc
