// The container templates: Hash buckets and iteration, List growth and uniqueness, linked lists, cARRAY sizing.
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Hash.h"
#include "Platform/List.h"
#include "Platform/MemoryManager.h"
#include "Platform/cARRAY.h"

namespace {

// Counts live objects so that tests can see which elements a container deleted.
struct Tracked {
    // Counts the Tracked objects alive at the moment; each test that reads it sets it to 0 first,
    // because the counter outlives a single test.
    static int live;
    int id;
    explicit Tracked(int i) : id(i) { ++live; }
    virtual ~Tracked() { --live; }
};
int Tracked::live = 0;

TEST(Containers, HashKeysSharingABucketAreFoundInInsertionOrder)
{
    // The byte count is taken outside the inner scope and compared after it, so the Hash
    // destructor has already run and must have given back what the table allocated.
    int before = MemoryManager::BytesInUse();
    {
        Hash<int> hash(4);
        // With 4 buckets the keys 1, 5 and 9 all leave remainder 1 and share a bucket, so Find(9)
        // must compare keys and not just look for a filled bucket.
        int one = 1, five = 5;
        hash.Insert(1, &one);
        hash.Insert(5, &five);
        EXPECT_EQ(hash.Find(1), &one);
        EXPECT_EQ(hash.Find(5), &five);
        EXPECT_EQ(hash.Find(9), nullptr);
        EXPECT_TRUE(hash.Delete(1, HASH_KEEP));
        EXPECT_EQ(hash.Find(5), &five);
        EXPECT_EQ(hash.GetCount(), 1);
        EXPECT_FALSE(hash.Delete(1, HASH_KEEP));
        // The two ints live on the stack, so the table has to be emptied with HASH_KEEP before its
        // destructor gets a chance to delete them.
        hash.Clear(HASH_KEEP);
        EXPECT_EQ(hash.GetCount(), 0);
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

TEST(Containers, HashDuplicateKeysDeleteTheFirstAndReleaseByMode)
{
    Tracked::live = 0;
    Hash<Tracked> hash(8);
    Tracked* a = new Tracked(1);
    Tracked* b = new Tracked(2);
    hash.Insert(7, a);
    // A second insert under key 7 does not replace the first: Find goes on returning a until
    // Delete removes it and b comes into view.
    hash.Insert(7, b);
    EXPECT_EQ(hash.Find(7), a);
    EXPECT_TRUE(hash.Delete(7, HASH_DELETE));
    EXPECT_EQ(Tracked::live, 1);
    EXPECT_EQ(hash.Find(7), b);

    // Mode 2 frees memory-manager blocks; the destructor deletes what is left.
    Hash<char> blocks(2);
    // Taken after the table is built, so the later comparison is about the one block inserted
    // below.
    int before = MemoryManager::BlockCount();
    blocks.Insert(-3, static_cast<char*>(MemoryManager::Alloc(8, __FILE__, __LINE__, true)));
    EXPECT_NE(blocks.Find(-3), nullptr);
    blocks.Clear(HASH_FREE);
    EXPECT_EQ(MemoryManager::BlockCount(), before);
    Hash<Tracked>* scoped = new Hash<Tracked>(2);
    scoped->Insert(3, new Tracked(3));
    delete scoped;
    EXPECT_EQ(Tracked::live, 1);  // b is still in hash, deleted when hash goes
}

TEST(Containers, HashIteratorWalksBucketsInOrder)
{
    Hash<int> hash(4);
    HashIterator<int> it;
    EXPECT_EQ(it.First(&hash), nullptr);
    EXPECT_EQ(it.bucket, -1);

    // In 4 buckets key 3 goes to bucket 3 while 2 and 6 share bucket 2, so the walk gives 2, 6, 3
    // although 3 was inserted first.
    int three = 3, two = 2, six = 6;
    hash.Insert(3, &three);
    hash.Insert(2, &two);
    hash.Insert(6, &six);  // bucket 2, behind key 2
    std::vector<int*> seen;
    for (int* v = it.First(&hash); v != nullptr; v = it.Next()) seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<int*>{&two, &six, &three}));
    EXPECT_EQ(it.Current(), nullptr);
    EXPECT_EQ(it.Next(), nullptr);
    hash.Clear(HASH_KEEP);
}

TEST(Containers, ListStartsAt32AndDoublesWhenFull)
{
    List<int> list(5);  // the capacity asked for is ignored
    EXPECT_EQ(list.GetCapacity(), 32);
    // The ints are never given values, because the list stores and compares their addresses.
    int items[33];
    for (int i = 0; i < 33; ++i) EXPECT_EQ(list.AddUnique(&items[i]), i);
    // The 33rd add finds all 32 slots taken and doubles them.
    EXPECT_EQ(list.GetCapacity(), 64);
    EXPECT_EQ(list.GetCount(), 33);
    EXPECT_EQ(list.AddUnique(&items[7]), 7);
    EXPECT_EQ(list.GetCount(), 33);
    EXPECT_EQ(list.Get(32), &items[32]);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.Get(33), nullptr);

    // Clear drops the elements but keeps the 64 slots, whereas Free, in the next test, gives up
    // the storage as well.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 64);
    EXPECT_EQ(list.Get(0), nullptr);
}

TEST(Containers, ListIsUsableAgainAfterFree)
{
    List<int> list;
    int x = 0, y = 0;
    list.AddUnique(&x);
    list.Free();
    EXPECT_EQ(list.GetCapacity(), 0);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.AddUnique(&y), 0);
    EXPECT_EQ(list.GetCapacity(), 32);
    EXPECT_EQ(list.Get(0), &y);
}

TEST(Containers, LinkedListsKeepInsertionOrderAndFreeTheirNodes)
{
    int before = MemoryManager::BytesInUse();
    {
        SLinkedList<int> list;
        int a = 1, b = 2, c = 3;
        list.Add(&a);
        list.Add(&b);
        list.Add(&c);
        EXPECT_EQ(list.GetCount(), 3);
        // A new iterator already stands on the first item; Next moves on and then returns the item
        // it reached.
        SLinkedListIterator<int> it(list);
        EXPECT_EQ(it.Current(), &a);
        EXPECT_EQ(it.Next(), &b);
        EXPECT_EQ(it.Next(), &c);
        EXPECT_EQ(it.Next(), nullptr);
        EXPECT_EQ(it.Current(), nullptr);
        EXPECT_EQ(list.GetTail()->prev->item, &b);

        SLinkedList<int> empty;
        EXPECT_EQ(SLinkedListIterator<int>(empty).Current(), nullptr);

        TStringList texts;
        const char* first = "first";
        texts.Add(first);
        texts.Add("second");
        EXPECT_EQ(texts.GetCount(), 2);
        EXPECT_EQ(texts.GetHead()->text, first);  // stored, not copied
        EXPECT_STREQ(texts.GetHead()->next->text, "second");
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

TEST(Containers, ClassArraySetLengthDeletesOnlyAtZero)
{
    Tracked::live = 0;
    cARRAY_CLASS<Tracked> array;
    array.SetLength(10);
    for (int i = 0; i < 10; ++i) array.Set(i, new Tracked(i));
    // The pointers are saved because shrinking takes these six out of the array's care, and the
    // test has to delete them itself.
    Tracked* kept[6];
    for (int i = 4; i < 10; ++i) kept[i - 4] = array.Get(i);

    array.SetLength(4);
    EXPECT_EQ(array.GetLength(), 4);
    EXPECT_EQ(Tracked::live, 10);  // elements 4 to 9 are neither deleted nor cleared
    EXPECT_EQ(array.GetItems()[9], kept[5]);

    // Only the elements within the current length, 0 to 3, are deleted, so 10 - 4 = 6 stay alive.
    array.SetLength(0);
    EXPECT_EQ(Tracked::live, 6);
    EXPECT_EQ(array.GetItems(), nullptr);
    for (Tracked* t : kept) delete t;
    EXPECT_EQ(Tracked::live, 0);

    // Growth gives null slots; the destructor deletes what is left.
    cARRAY_CLASS<Tracked>* scoped = new cARRAY_CLASS<Tracked>;
    scoped->SetLength(3);
    EXPECT_EQ(scoped->Get(2), nullptr);
    scoped->Set(1, new Tracked(1));
    delete scoped;
    EXPECT_EQ(Tracked::live, 0);
}

TEST(Containers, NoDeleteStructureAndMemoryArraysReleaseByKind)
{
    Tracked::live = 0;
    // This object is on the stack, so an array that deleted its elements would bring the count to
    // 0.
    Tracked outside(1);
    {
        cARRAY_CLASS_NO_DELETE<Tracked> refs;
        refs.SetLength(2);
        refs.Set(0, &outside);
        refs.SetLength(0);
    }
    EXPECT_EQ(Tracked::live, 1);

    cARRAY_STRUCTURE<int> ints;
    ints.SetLength(3);
    ints.Set(2, 42);
    EXPECT_EQ(ints.Get(2), 42);
    EXPECT_EQ(ints.GetLength(), 3);
    ints.SetLength(0);
    EXPECT_EQ(ints.GetLength(), 0);

    int blocks = MemoryManager::BlockCount();
    static char plain[32];
    char* plainByte = &plain[16];
    cARRAY_MEMORY<char*> memory;
    memory.SetLength(2);
    memory.Set(0, static_cast<char*>(MemoryManager::Alloc(4, __FILE__, __LINE__, true)));
    memory.Set(1, plainByte);  // not the manager's: left alone
    // Inserting at index 1 moves plainByte to index 2, so Clear meets two managed blocks and then
    // an address that it must not free.
    memory.Insert(1, static_cast<char*>(MemoryManager::Alloc(4, __FILE__, __LINE__, true)));
    EXPECT_EQ(memory.GetLength(), 3);
    EXPECT_EQ(memory.Get(2), plainByte);
    memory.Clear();
    EXPECT_EQ(memory.GetLength(), 0);
    EXPECT_EQ(MemoryManager::BlockCount(), blocks);
}

}  // namespace
