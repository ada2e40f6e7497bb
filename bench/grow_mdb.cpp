// kest_grow_mdb: a copy of the old desk's Jet 4 file whose visitor_information holds ROWS visits,
// for the import's figure. No Jet writer is at hand, so the rows are the file's own rows copied
// byte for byte onto new data pages: the table's usage map becomes a map of bitmap pages that
// lists only the new pages, and its definition counts the new rows. Each copy gets a gate pass
// number of its own (its position), and every `--unnumbered N`th copy none, as the old slip
// print left them.
//
//   kest_grow_mdb [--unnumbered N] SOURCE TARGET ROWS
//
// Reads the layout through libmdb; writes only pages it adds and the table's definition and
// usage map rows, which it rewrites in place.
#include <glib.h>
#include <mdbtools.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kPage = 4096; // Jet 4
constexpr size_t kRowCountAt = 12; // of a data page
constexpr size_t kOffsetsAt = 14;
constexpr size_t kTableRowsAt = 16; // of the table definition page
constexpr size_t kUsageMapAt = 55;
constexpr size_t kBitsPerMapPage = (kPage - 4) * 8;

uint32_t get32(const unsigned char *at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}
uint16_t get16(const unsigned char *at) { return uint16_t(at[0] | at[1] << 8); }
void put32(unsigned char *at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}
void put16(unsigned char *at, uint16_t value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

int fail(const char *what)
{
    std::fprintf(stderr, "kest_grow_mdb: %s\n", what);
    return 1;
}

// Where row `row` of a page lies: [start, end).
bool rowBounds(const unsigned char *page, unsigned row, size_t &start, size_t &end)
{
    if (row >= get16(page + kRowCountAt))
        return false;
    start = get16(page + kOffsetsAt + 2 * row) & 0x1fff;
    end = row == 0 ? kPage : get16(page + kOffsetsAt + 2 * (row - 1)) & 0x1fff;
    return start < end && end <= kPage;
}

} // namespace

int main(int argc, char **argv)
{
    long every = 10;
    int at = 1;
    if (argc > 2 && std::strcmp(argv[1], "--unnumbered") == 0) {
        every = std::atol(argv[2]);
        at = 3;
    }
    if (argc - at != 3)
        return fail("usage: kest_grow_mdb [--unnumbered N] SOURCE TARGET ROWS");
    const char *source = argv[at];
    const char *target = argv[at + 1];
    const long rows = std::atol(argv[at + 2]);

    MdbHandle *mdb = mdb_open(source, MDB_NOFLAGS);
    if (!mdb || !mdb_read_catalog(mdb, MDB_TABLE) || mdb->fmt->pg_size != kPage)
        return fail("not a Jet 4 file");
    MdbTableDef *table = nullptr;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (std::strcmp(entry->object_name, "visitor_information") == 0)
            table = mdb_read_table(entry);
    }
    if (!table || !mdb_read_columns(table))
        return fail("no table visitor_information");
    const uint32_t tdef = uint32_t(table->entry->table_pg);
    int numberAt = -1;
    int numberColumn = -1;
    for (unsigned i = 0; i < table->num_cols; ++i) {
        auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        if (std::strcmp(column->name, "gatepass_num") == 0 && column->is_fixed) {
            numberAt = 2 + column->fixed_offset; // after the row's column count
            numberColumn = column->col_num;
        }
    }
    mdb_free_tabledef(table);
    mdb_close(mdb);
    if (numberAt < 0)
        return fail("no fixed column gatepass_num");

    std::ifstream in(source, std::ios::binary);
    std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
    if (file.size() % kPage != 0)
        return fail("the file is not whole pages");
    const size_t pages = file.size() / kPage;

    // The table's rows as stored.
    std::vector<std::vector<unsigned char>> stored;
    for (size_t p = 0; p < pages; ++p) {
        const unsigned char *page = file.data() + p * kPage;
        if (page[0] != 0x01 || get32(page + 4) != tdef)
            continue;
        for (unsigned r = 0; r < get16(page + kRowCountAt); ++r) {
            size_t start = 0;
            size_t end = 0;
            if ((get16(page + kOffsetsAt + 2 * r) & 0xc000) != 0 || !rowBounds(page, r, start, end))
                continue;
            stored.emplace_back(page + start, page + end);
        }
    }
    if (stored.empty())
        return fail("the table holds no rows to copy");

    // The copies, packed onto new data pages from the end of each page down.
    std::vector<unsigned char> added;
    std::vector<unsigned char> page(kPage);
    size_t onPage = 0;
    size_t free = kPage - kOffsetsAt;
    const auto flush = [&] {
        if (onPage == 0)
            return;
        page[0] = 0x01;
        page[1] = 0x01;
        put16(page.data() + 2, uint16_t(free));
        put32(page.data() + 4, tdef);
        put16(page.data() + kRowCountAt, uint16_t(onPage));
        added.insert(added.end(), page.begin(), page.end());
        std::fill(page.begin(), page.end(), 0);
        onPage = 0;
        free = kPage - kOffsetsAt;
    };
    size_t top = kPage;
    for (long k = 0; k < rows; ++k) {
        std::vector<unsigned char> row = stored[size_t(k) % stored.size()];
        if (row.size() + 2 > free) {
            flush();
            top = kPage;
        }
        put32(row.data() + numberAt, uint32_t(k + 1));
        const size_t columns = get16(row.data());
        unsigned char *nulls = row.data() + row.size() - (columns + 7) / 8;
        if (every > 0 && k % every == every - 1)
            nulls[numberColumn / 8] &= (unsigned char)~(1u << (numberColumn % 8));
        else
            nulls[numberColumn / 8] |= (unsigned char)(1u << (numberColumn % 8));
        top -= row.size();
        std::memcpy(page.data() + top, row.data(), row.size());
        put16(page.data() + kOffsetsAt + 2 * onPage, uint16_t(top));
        ++onPage;
        free -= row.size() + 2;
    }
    flush();
    const size_t firstAdded = pages;
    const size_t addedPages = added.size() / kPage;
    const size_t lastPage = firstAdded + addedPages; // the bitmap pages follow

    // The usage map: one bitmap page for each kBitsPerMapPage pages of the file.
    const size_t mapPages = lastPage / kBitsPerMapPage + 1;
    std::vector<unsigned char> maps(mapPages * kPage, 0);
    for (size_t m = 0; m < mapPages; ++m) {
        maps[m * kPage] = 0x05;
        maps[m * kPage + 1] = 0x01;
    }
    for (size_t p = firstAdded; p < firstAdded + addedPages; ++p)
        maps[(p / kBitsPerMapPage) * kPage + 4 + (p % kBitsPerMapPage) / 8] |=
            (unsigned char)(1u << (p % 8));

    unsigned char *definition = file.data() + size_t(tdef) * kPage;
    const uint32_t mapRow = get32(definition + kUsageMapAt);
    unsigned char *mapPage = file.data() + size_t(mapRow >> 8) * kPage;
    size_t start = 0;
    size_t end = 0;
    if ((mapRow >> 8) >= pages || !rowBounds(mapPage, mapRow & 0xff, start, end)
        || end - start < 1 + 4 * mapPages)
        return fail("the usage map's row is too small for the pages added");
    std::memset(mapPage + start, 0, end - start);
    mapPage[start] = 0x01; // a map of bitmap pages
    for (size_t m = 0; m < mapPages; ++m)
        put32(mapPage + start + 1 + 4 * m, uint32_t(lastPage + m));
    put32(definition + kTableRowsAt, uint32_t(rows));

    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(file.data()), std::streamsize(file.size()));
    out.write(reinterpret_cast<const char *>(added.data()), std::streamsize(added.size()));
    out.write(reinterpret_cast<const char *>(maps.data()), std::streamsize(maps.size()));
    return out.good() ? 0 : fail("cannot write the target");
}
