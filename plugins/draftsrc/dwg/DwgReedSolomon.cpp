#include "plugins/draftsrc/dwg/DwgReedSolomon.h"

#include <algorithm>

namespace draftsrc {

const DwgReedSolomon& DwgReedSolomon::SystemPages() {
    static const DwgReedSolomon code(239, 0x169);  // x^8 + x^6 + x^5 + x^3 + 1
    return code;
}

const DwgReedSolomon& DwgReedSolomon::DataPages() {
    static const DwgReedSolomon code(251, 0x11D);  // x^8 + x^4 + x^3 + x^2 + 1
    return code;
}

DwgReedSolomon::DwgReedSolomon(std::size_t dataSize, unsigned primitivePolynomial)
    : dataSize_(dataSize) {
    unsigned value = 1;
    for (int i = 0; i < 255; ++i) {
        exp_[i] = exp_[i + 255] = static_cast<uint8_t>(value);
        log_[value] = i;
        value <<= 1;
        if ((value & 0x100) != 0) {
            value ^= primitivePolynomial;
        }
    }
}

uint8_t DwgReedSolomon::Multiply(uint8_t a, uint8_t b) const {
    return a == 0 || b == 0 ? 0 : exp_[log_[a] + log_[b]];
}

uint8_t DwgReedSolomon::Divide(uint8_t a, uint8_t b) const {
    return a == 0 ? 0 : Power(log_[a] - log_[b]);
}

// The block read as the polynomial sum(block[j] x^j), evaluated at each
// root; true when all are zero.
bool DwgReedSolomon::Syndromes(std::span<const uint8_t, kBlockSize> block,
                               std::vector<uint8_t>& syndromes) const {
    const std::size_t parity = kBlockSize - dataSize_;
    syndromes.assign(parity, 0);
    bool clean = true;
    for (std::size_t i = 0; i < parity; ++i) {
        const uint8_t root = Power(static_cast<int>(i + 1));
        uint8_t sum = 0;
        for (std::size_t j = kBlockSize; j-- > 0;) {  // Horner, highest power first
            sum = static_cast<uint8_t>(Multiply(sum, root) ^ block[j]);
        }
        syndromes[i] = sum;
        clean = clean && sum == 0;
    }
    return clean;
}

bool DwgReedSolomon::Repair(std::span<uint8_t, kBlockSize> block) const {
    std::vector<uint8_t> syndromes;
    if (Syndromes(block, syndromes)) {
        return true;
    }
    // Berlekamp-Massey: the shortest error locator that explains the syndromes.
    const std::size_t parity = syndromes.size();
    std::vector<uint8_t> locator{1};
    std::vector<uint8_t> previous{1};
    std::size_t length = 0;
    std::size_t shift = 1;
    uint8_t lastDiscrepancy = 1;
    for (std::size_t n = 0; n < parity; ++n) {
        uint8_t discrepancy = syndromes[n];
        for (std::size_t i = 1; i <= length && i < locator.size(); ++i) {
            discrepancy ^= Multiply(locator[i], syndromes[n - i]);
        }
        if (discrepancy == 0) {
            ++shift;
            continue;
        }
        const uint8_t factor = Divide(discrepancy, lastDiscrepancy);
        std::vector<uint8_t> updated = locator;
        updated.resize(std::max(locator.size(), previous.size() + shift), 0);
        for (std::size_t i = 0; i < previous.size(); ++i) {
            updated[i + shift] ^= Multiply(factor, previous[i]);
        }
        if (2 * length <= n) {
            previous = locator;
            length = n + 1 - length;
            lastDiscrepancy = discrepancy;
            shift = 1;
        } else {
            ++shift;
        }
        locator = std::move(updated);
    }
    if (2 * length > parity) {
        return false;
    }
    // The evaluator: syndromes times locator, modulo x^parity.
    std::vector<uint8_t> evaluator(parity, 0);
    for (std::size_t i = 0; i < parity; ++i) {
        for (std::size_t j = 0; j <= i && j < locator.size(); ++j) {
            evaluator[i] ^= Multiply(locator[j], syndromes[i - j]);
        }
    }
    auto evaluate = [&](const std::vector<uint8_t>& poly, uint8_t x) {
        uint8_t sum = 0;
        for (std::size_t i = poly.size(); i-- > 0;) {
            sum = static_cast<uint8_t>(Multiply(sum, x) ^ poly[i]);
        }
        return sum;
    };
    // Chien search for the error positions, Forney for their values.
    std::size_t found = 0;
    for (std::size_t position = 0; position < kBlockSize; ++position) {
        const uint8_t inverse = Power(-static_cast<int>(position));
        if (evaluate(locator, inverse) != 0) {
            continue;
        }
        uint8_t derivative = 0;  // odd terms only, in characteristic 2
        for (std::size_t i = 1; i < locator.size(); i += 2) {
            derivative ^= Multiply(locator[i], Power(-static_cast<int>(position * (i - 1))));
        }
        if (derivative == 0) {
            return false;
        }
        block[position] ^= Divide(evaluate(evaluator, inverse), derivative);
        ++found;
    }
    return found == length && Syndromes(block, syndromes);
}

bool DwgReedSolomonDecode(const DwgReedSolomon& code, std::span<const uint8_t> coded,
                          std::size_t blockCount, std::vector<uint8_t>& data) {
    constexpr std::size_t n = DwgReedSolomon::kBlockSize;
    if (blockCount > coded.size() / n) {
        return false;
    }
    const std::size_t k = code.DataSize();
    data.assign(blockCount * k, 0);
    std::array<uint8_t, n> block{};
    for (std::size_t b = 0; b < blockCount; ++b) {
        for (std::size_t i = 0; i < n; ++i) {
            block[i] = coded[i * blockCount + b];
        }
        if (!code.Repair(block)) {
            return false;
        }
        std::copy_n(block.begin(), k, data.begin() + b * k);
    }
    return true;
}

DwgCodedPage DwgReedSolomonDecodeChecked(
    const DwgReedSolomon& code, std::span<const uint8_t> coded, std::size_t blockCount,
    std::vector<uint8_t>& data, const std::function<bool(std::span<const uint8_t>)>& holds) {
    constexpr std::size_t n = DwgReedSolomon::kBlockSize;
    if (blockCount > coded.size() / n) {
        return DwgCodedPage::kTooMuchDamage;
    }
    const std::size_t k = code.DataSize();
    data.resize(blockCount * k);
    // Row i of the interleaved blocks holds byte i of each block in turn.
    for (std::size_t i = 0; i < k; ++i) {
        const uint8_t* row = coded.data() + i * blockCount;
        for (std::size_t b = 0; b < blockCount; ++b) {
            data[b * k + i] = row[b];
        }
    }
    if (holds(data)) {
        return DwgCodedPage::kHolds;
    }
    if (!DwgReedSolomonDecode(code, coded, blockCount, data)) {
        return DwgCodedPage::kTooMuchDamage;
    }
    return holds(data) ? DwgCodedPage::kHolds : DwgCodedPage::kChecksumFails;
}

}  // namespace draftsrc
