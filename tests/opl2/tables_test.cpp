/*
 * Checks the chip model's two 256-entry lookup tables, log-sine and exponent, against known
 * contents. Each is compared by its sum, by a SHA-1 over its bytes and by single entries from its
 * start, at every 16th place and at its end, so a failed hash comes with a hint of where the table
 * differs.
 */
#include "platform/host/opl2/opl2_tables.h"

#include <gtest/gtest.h>

#include <numeric>

#include "platform/host/sha1.h"

namespace {

struct RomCase {
    const char* name;
    const uint16_t* table;
    int sum;
    const char* sha1;  // of the 256 entries as little-endian uint16
    std::vector<int> first;
    std::vector<int> every_16th;
    std::vector<int> last;
};

TEST(Opl2Tables, RomsMatchTheDieContents)
{
    const Opl2Tables& t = opl2_tables();
    const RomCase cases[] = {
        {"log-sine",
         t.log_sine,
         65406,
         "ca4f1214387a468337acd26a8d65fcc1d97810c0",
         {2137, 1731, 1543, 1419, 1326, 1252, 1190, 1137, 1091, 1050},
         {2137, 846, 598, 453, 352, 276, 215, 167, 127, 94, 67, 46, 29, 16, 7, 2},
         {0, 0, 0, 0, 0, 0, 0, 0}},
        {"exponent",
         t.exponent,
         115543,
         "767f20a9557169be53b254ba7d563d28f8512359",
         {0, 3, 6, 8, 11, 14, 17, 20},
         {0, 45, 93, 142, 194, 248, 304, 363, 424, 488, 555, 625, 698, 774, 854, 937},
         {1002, 1007, 1013, 1018}},
    };
    for (const RomCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 256; ++i) {
            // Low byte first, whatever the host's own byte order, because the hash is over
            // little-endian data: 2137 is 0859h and gives 59h, 08h.
            bytes.push_back(static_cast<uint8_t>(c.table[i]));
            bytes.push_back(static_cast<uint8_t>(c.table[i] >> 8));
        }
        EXPECT_EQ(std::accumulate(c.table, c.table + 256, 0), c.sum);
        EXPECT_EQ(sha1_hex(bytes), c.sha1);
        for (size_t i = 0; i < c.first.size(); ++i) {
            EXPECT_EQ(c.table[i], c.first[i]) << "entry " << i;
        }
        for (size_t i = 0; i < c.every_16th.size(); ++i) {
            EXPECT_EQ(c.table[16 * i], c.every_16th[i]) << "entry " << 16 * i;
        }
        for (size_t i = 0; i < c.last.size(); ++i) {
            // Lines the list up with the table's end: four values are entries 252 to 255.
            const size_t at = 256 - c.last.size() + i;
            EXPECT_EQ(c.table[at], c.last[i]) << "entry " << at;
        }
    }
}

}  // namespace
