/*
 * Writes an ASCII DXF drawing of roughly a requested size for the drawing benchmarks. It writes a
 * header that declares AC1015 and a fixed extent, a table of ten layers and one block. It then
 * appends entities in a repeating cycle of eight kinds until the stream reaches the target. Each
 * entity is formatted into a fixed buffer and written whole, and the ENDSEC and EOF lines come
 * after the loop.
 */
#include "GeneratedDrawing.h"

#include <cstdio>
#include <fstream>

namespace bench {

// A flat drawing of about the given size: layers, a block, and a mix of the
// common entities, each on one of the layers.
void WriteGeneratedDrawing(const std::filesystem::path& path, std::uintmax_t targetBytes) {
    std::ofstream out(path, std::ios::binary);
    out << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$EXTMIN\n10\n0\n20\n0\n30\n0\n"
           "9\n$EXTMAX\n10\n100000\n20\n100000\n30\n0\n0\nENDSEC\n";
    out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n10\n";
    // Ten layers, LAYER0 to LAYER9, matching the count of 10 in the table header above; colour
    // (62) is layer + 1, so 1 to 10.
    for (int layer = 0; layer < 10; ++layer) {
        out << "0\nLAYER\n2\nLAYER" << layer << "\n70\n0\n62\n" << layer + 1 << "\n6\nCONTINUOUS\n";
    }
    out << "0\nENDTAB\n0\nENDSEC\n";
    // Block MARK holds one line from (-1,0) to (1,0) on layer 0; no entity below inserts it.
    out << "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nMARK\n70\n0\n10\n0\n20\n0\n30\n0\n"
           "0\nLINE\n8\n0\n10\n-1\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nENDBLK\n0\nENDSEC\n";
    out << "0\nSECTION\n2\nENTITIES\n";
    char buffer[1024];
    // Size is checked before each entity, so the file passes the target by less than one entity
    // plus the closing lines.
    for (long i = 0; static_cast<std::uintmax_t>(out.tellp()) < targetBytes; ++i) {
        // Rows of 1000 entities 100 apart in x, rows 10 apart in y: i = 2345 gives x = 34500.125,
        // y = 20.375.
        const double x = static_cast<double>(i % 1000) * 100.0 + 0.125;
        const double y = static_cast<double>(i / 1000) * 10.0 + 0.375;
        // Layers cycle by i % 10 and kinds by i % 8, both even, so each kind lands only on layers
        // of its own parity; CIRCLE (case 3), for example, appears only on odd layers.
        const int layer = static_cast<int>(i % 10);
        int n = 0;
        switch (i % 8) {
            case 0:
            case 1:
                // The handle (group 5) is i + 16 in hex, so the first entity gets "10".
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nLINE\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                                  "11\n%.6f\n21\n%.6f\n31\n0.0\n",
                                  i + 16, layer, x, y, x + 12.5, y + 3.25);
                break;
            case 2:
                // Five vertices (90), closed (70 = 1), with a bulge of 0.5 (42) after the second
                // vertex.
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nLWPOLYLINE\n5\n%lX\n8\nLAYER%d\n90\n5\n70\n1\n"
                                  "10\n%.6f\n20\n%.6f\n10\n%.6f\n20\n%.6f\n42\n0.5\n"
                                  "10\n%.6f\n20\n%.6f\n10\n%.6f\n20\n%.6f\n10\n%.6f\n20\n%.6f\n",
                                  i + 16, layer, x, y, x + 10, y, x + 10, y + 10, x, y + 10, x + 5,
                                  y + 15);
                break;
            case 3:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nCIRCLE\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                                  "40\n%.6f\n",
                                  i + 16, layer, x, y, 2.5);
                break;
            case 4:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nARC\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                                  "40\n4.0\n50\n30.0\n51\n120.0\n",
                                  i + 16, layer, x, y);
                break;
            case 5:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nTEXT\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n"
                                  "40\n2.5\n1\nSample %ld\n50\n15.0\n",
                                  i + 16, layer, x, y, i);
                break;
            case 6:
                // Flag 66 = 1 announces the three VERTEX records that follow, which SEQEND closes.
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nPOLYLINE\n5\n%lX\n8\nLAYER%d\n66\n1\n10\n0\n20\n0\n30\n0\n"
                                  "70\n0\n0\nVERTEX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0\n"
                                  "0\nVERTEX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0\n"
                                  "0\nVERTEX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0\n0\nSEQEND\n",
                                  i + 16, layer, layer, x, y, layer, x + 7, y + 1, layer, x + 9,
                                  y + 8);
                break;
            default:
                n = std::snprintf(buffer, sizeof buffer,
                                  "0\nPOINT\n5\n%lX\n8\nLAYER%d\n10\n%.6f\n20\n%.6f\n30\n0.0\n",
                                  i + 16, layer, x, y);
                break;
        }
        out.write(buffer, n);
    }
    out << "0\nENDSEC\n0\nEOF\n";
}

}  // namespace bench
