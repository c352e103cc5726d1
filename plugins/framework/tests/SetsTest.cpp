/*
 * Checks the bit set's bounds, counting and searching, and the record-number set's algebra.
 * Members walks a set through First and Next, where 0 ends the walk because record numbers start
 * at 1. SetOf builds a set of a given size from a list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugins/framework/BitSet.h"
#include "plugins/framework/RecNumSet.h"

namespace {

std::vector<long> Members(const RecNumSet& set) {
    std::vector<long> members;
    for (long id = set.First(); id; id = set.Next(id))
        members.push_back(id);
    return members;
}

RecNumSet SetOf(long size, std::initializer_list<long> ids) {
    RecNumSet set(size);
    for (long id : ids)
        set.Add(id);
    return set;
}

TEST(BitSet, SetTestCountAcrossWordBoundaries) {
    EBitSet bits(130);
    for (std::size_t i : {0u, 63u, 64u, 129u})
        bits.Set(i);
    bits.Set(130);  // out of range: ignored
    EXPECT_EQ(bits.Count(), 4u);
    EXPECT_TRUE(bits.Test(64));
    EXPECT_FALSE(bits.Test(130));
    EXPECT_EQ(bits.FindNext(1), 63u);
    EXPECT_EQ(bits.FindNext(65), 129u);
    EXPECT_EQ(bits.FindNext(130), EBitSet::npos);
    // Inverting 130 bits with 4 set leaves 126; resizing to 200 with true sets the 70 new bits,
    // giving 196.
    bits.Invert();
    EXPECT_EQ(bits.Count(), 126u);  // bits past the size never count
    bits.Resize(200, true);
    EXPECT_EQ(bits.Count(), 196u);
    bits.ClearAll();
    EXPECT_EQ(bits.FindNext(0), EBitSet::npos);
}

TEST(RecNumSet, AlgebraOfRecordNumbers) {
    RecNumSet a = SetOf(10, {1, 3, 5, 10});
    RecNumSet b = SetOf(10, {3, 4, 5});

    RecNumSet both = a;
    both.And(b);
    EXPECT_EQ(Members(both), (std::vector<long>{3, 5}));

    RecNumSet either = a;
    either.Or(b);
    EXPECT_EQ(Members(either), (std::vector<long>{1, 3, 4, 5, 10}));

    RecNumSet others = a;
    others.Not();
    // Not complements within 1 to 10, so a's members drop out and 0 never appears.
    EXPECT_EQ(Members(others), (std::vector<long>{2, 4, 6, 7, 8, 9}));
    EXPECT_FALSE(others.Contains(0));
}

TEST(RecNumSet, BoundsAndDifferentSizes) {
    RecNumSet set(5);
    // Valid numbers run from 1 to the size, so 0, -1 and 6 are all dropped for size 5.
    for (long id : {0L, -1L, 6L})
        set.Add(id);
    EXPECT_TRUE(set.IsEmpty());
    set.Fill();
    EXPECT_TRUE(set.IsFull());
    EXPECT_EQ(set.GetCount(), 5);
    EXPECT_EQ(set.First(), 1);

    // A larger set's extra members do not enter a smaller one, and a smaller
    // set clears the rest of a larger one on intersection.
    RecNumSet small = SetOf(3, {1});
    small.Or(SetOf(8, {2, 7}));
    EXPECT_EQ(Members(small), (std::vector<long>{1, 2}));
    RecNumSet large = SetOf(8, {2, 7});
    large.And(SetOf(3, {2, 3}));
    EXPECT_EQ(Members(large), (std::vector<long>{2}));
    // A size of 0 has no members even when created full.
    EXPECT_EQ(RecNumSet(0, true).First(), 0);
}

}  // namespace
