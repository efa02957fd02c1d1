/*
 * Builds reproducible catalogues out of word lists and offers the sample titles and queries that
 * go with them. All titles are drawn first, then sorted, made distinct and thinned to the wanted
 * number; authors, genres and notes are drawn afterwards, while the books are written. Everything
 * except the shuffle takes its numbers from one sequence, so an added draw, a removed one or a
 * changed list alters what follows it. The queries rely on certain words being in the lists.
 */
#include "bench/GeneratedCatalogue.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>

#include "database/file/BookFile.h"

namespace folianto {

namespace bench {
namespace {

// splitmix64: small, fast, and the same sequence on every platform and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    // Only the addition advances the state; the mixing works on a copy. The arithmetic relies on
    // unsigned 64-bit wraparound.
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Gives 0 to bound - 1, so bound must not be 0.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

    // N is deduced from the array, so a list can change length without a count to keep in step.
    template <typename T, std::size_t N> const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

private:
    std::uint64_t state;
};

// Title words. None of them holds the one-field pattern except the pattern itself.
const char* const titleWords[] = {
    "Silent", "River", "Shadow", "Winter", "Summer", "Autumn", "Spring", "Night", "Morning",
    "Empire", "Kingdom", "Crown", "Sword", "Stone", "Glass", "Iron", "Golden", "Silver",
    "Crimson", "Black", "White", "Blue", "Green", "Red", "Broken", "Hidden", "Lost", "Last",
    "First", "Final", "Secret", "Ancient", "Distant", "Dark", "Bright", "Burning", "Frozen",
    "Wild", "Quiet", "Long", "Short", "Deep", "High", "Wandering", "Forgotten", "Endless",
    "Sea", "Ocean", "Island", "Mountain", "Valley", "Forest", "Desert", "City", "Tower",
    "House", "Castle", "Bridge", "Road", "Journey", "Voyage", "War", "Peace", "Storm", "Fire",
    "Water", "Wind", "Earth", "Star", "Stars", "Moon", "Sun", "Sky", "Light", "Dream",
    "Dreams", "Memory", "Song", "Songs", "Tale", "Tales", "Story", "Book", "Letters", "Map",
    "Clock", "Mirror", "Door", "Window", "Key", "Heart", "Hands", "Eyes", "Blood", "Bones",
    "Ghost", "Ghosts", "Witch", "King", "Queen", "Prince", "Daughter", "Son", "Mother",
    "Father", "Brother", "Sister", "Stranger", "Traveller", "Soldier", "Hunter", "Thief",
    "Keeper", "Garden", "Orchard", "Harbour", "Lighthouse", "Library", "Museum", "Station",
    "Railway", "Winterfell", "Emerald", "Sapphire", "Amber", "Ivory", "Velvet", "Paper",
    "Salt", "Honey", "Ash", "Dust", "Rain", "Snow", "Thunder", "Echo", "Whisper", "Silence",
    "Promise", "Betrayal", "Return", "Escape", "Fall", "Rise", "Edge", "End", "Beginning",
    "Time", "Years", "Days", "Hours", "Century", "Empress", "Dragon", "Wolf", "Raven",
    "Fox", "Lion", "Eagle", "Horse", "Whale", "Owl", "Rose", "Lily", "Oak", "Willow", "Pine",
    "Orchid", "Meadow", "Marsh", "Cliff", "Shore", "Tide", "Wave", "Current", "Compass",
    "Anchor", "Lantern", "Candle", "Feather", "Thread", "Needle", "Loom", "Engine", "Machine",
    "Republic", "Revolution", "Conspiracy", "Murder", "Mystery", "Affair", "Case", "Trial",
    "Verdict", "Witness", "Alibi", "Inheritance", "Legacy", "Chronicle", "Saga", "Legend",
    "Myth", "Oracle", "Prophecy", "Cipher", "Code", "Signal", "Frontier", "Colony", "Planet",
    "Galaxy", "Orbit", "Nebula", "Horizon", "Threshold", "Labyrinth", "Maze", "Circle",
    "Spiral", "Pattern", "Theory", "Method", "Principles", "Elements", "Anatomy", "Atlas",
    "Grammar", "Handbook", "Guide", "Companion", "Notes", "Essays", "Poems", "Sonnets",
    "Ballads", "Hymns", "Rhymes", "Recipes", "Kitchen", "Bread", "Wine", "Tea", "Coffee",
};
// The bare space is one entry of six, so some neighbouring words stand side by side without a
// linking word.
const char* const joiners[] = {" of ", " and ", " of the ", " in the ", " under the ", " "};

// Maria, Marta, Marcus and Mary are the names that the author pattern of fourFieldQuery() can find
// at the start.
const char* const firstNames[] = {
    "Anna", "Maria", "Marta", "Marcus", "John", "James", "Robert", "Mary", "Linda", "David",
    "Sarah", "Thomas", "Emma", "Olivia", "Noah", "Liam", "Sophie", "Lucas", "Elena", "Ivan",
    "Yuki", "Hiroshi", "Chen", "Wei", "Fatima", "Omar", "Aisha", "Ahmed", "Ingrid", "Lars",
    "Pierre", "Claire", "Hans", "Greta", "Paolo", "Giulia", "Carlos", "Lucia", "Kofi", "Ama",
    "Rajesh", "Priya", "Olga", "Dmitri", "Niamh", "Sean", "Agnes", "Victor", "Rosa", "Felix",
};
const char* const lastNames[] = {
    "Smith", "Johnson", "Brown", "Taylor", "Anderson", "Karlsson", "Nilsson", "Dubois",
    "Martin", "Rossi", "Bianchi", "Garcia", "Lopez", "Muller", "Schmidt", "Novak", "Kowalski",
    "Ivanova", "Petrov", "Tanaka", "Suzuki", "Wang", "Li", "Zhang", "Kim", "Park", "Nguyen",
    "Okafor", "Mensah", "Haddad", "Khan", "Patel", "Singh", "O'Brien", "Murphy", "Walsh",
    "Tolkien", "Le Guin", "Atwood", "Christie", "Dickens", "Austen", "Bronte", "Woolf",
    "Hemingway", "Steinbeck", "Morrison", "Achebe", "Borges", "Calvino", "Eco", "Kafka",
    "Mann", "Hesse", "Lagerlof", "Undset", "Hamsun", "Marquez", "Neruda", "Pessoa",
    "Szymborska", "Lem", "Capek", "Bulgakov", "Nabokov", "Chekhov", "Tolstoy", "Murakami",
    "Kawabata", "Mishima", "Rushdie", "Ishiguro", "Adichie", "Soyinka", "Mahfouz", "Pamuk",
};
// Holds "Crime" and "crime", which differ only in case, and an empty entry that leaves about one
// book in 25 without a genre. fourFieldQuery() needs "Poetry" here.
const char* const genres[] = {
    "Fantasy", "Science Fiction", "Crime", "crime", "Thriller", "Mystery", "Romance",
    "Historical Fiction", "Horror", "Poetry", "Drama", "Biography", "History", "Philosophy",
    "Travel", "Cookery", "Children", "Young Adult", "Essays", "Classics", "Humour", "Art",
    "Science", "Reference", "",
};
const char* const places[] = {"hall", "study", "attic", "bedroom", "office", "cellar"};
// Two entries contain "signed", the word fourFieldQuery() looks for in the notes.
const char* const bindings[] = {"paperback", "hardcover", "first edition", "signed copy",
                                "signed first edition", "worn", "dust jacket torn",
                                "library copy"};

std::string title(Random& random) {
    std::string text;
    if (random.below(4) == 0)
        text = "The ";
    // Of the six equally likely combinations, one gives 1 word, two give 2, two give 3 and one
    // gives 4.
    std::size_t words = 1 + random.below(3) + random.below(2); // 1 to 4, mostly 2 or 3
    for (std::size_t i = 0; i < words; ++i) {
        if (i > 0)
            text += random.pick(joiners);
        text += random.pick(titleWords);
    }
    // One title in eight gets a number from 2 to 8, which also adds to the distinct titles the
    // lists can yield.
    if (random.below(8) == 0)
        text += " " + std::to_string(2 + random.below(7)); // a volume of a series
    return text;
}

std::string author(Random& random) {
    std::string first = random.pick(firstNames);
    // One author in five keeps only an initial: "Maria Rossi" becomes "M. Rossi", which no longer
    // starts with "Mar".
    if (random.below(5) == 0)
        first = first.substr(0, 1) + ".";
    return first + " " + random.pick(lastNames);
}

std::string note(Random& random) {
    switch (random.below(6)) {
    case 0:
        return "";
    case 1:
        return std::string("shelf ") + std::to_string(1 + random.below(40)) + ", " +
               random.pick(places);
    case 2:
        return random.pick(bindings);
    case 3:
        return std::string("lent to ") + random.pick(firstNames);
    case 4:
        // The offset keeps the number at nine digits, from 100000000 to 999999999.
        return "ISBN 978-" + std::to_string(100000000 + random.below(900000000));
    default:
        // Years run from 1900 to 2023. The std::string is needed because two character pointers
        // cannot be added.
        return std::string(random.pick(bindings)) + ", " + std::to_string(1900 + random.below(124));
    }
}

} // namespace

void writeCatalogue(const std::string& path, std::size_t size, bool inTitleOrder) {
    Random random(0x466f6c69616e746fULL);
    std::vector<std::string> titles;
    titles.reserve(size + size / 8);
    // Draw titles until enough distinct ones are left; a save writes them in byte order.
    while (titles.size() < size) {
        // Draws a surplus to make up for duplicates: for 1000 books it fills up to 1000 + 62 + 16
        // = 1078 titles. If fewer than 1000 remain distinct, the outer loop tops up to 1078 again.
        while (titles.size() < size + size / 16 + 16)
            titles.push_back(title(random));
        std::sort(titles.begin(), titles.end());
        // unique removes only neighbouring duplicates, so it depends on the sort just before.
        titles.erase(std::unique(titles.begin(), titles.end()), titles.end());
    }
    // Drop the surplus evenly rather than cutting off the end of the alphabet.
    std::vector<std::string> kept;
    kept.reserve(size);
    // At least size titles are left, so the index grows with each step and no moved-from string is
    // taken twice. With 1050 titles for 1000 books, i = 19 takes index 19 and i = 20 takes index
    // 21, leaving out 20. The sorted order is kept.
    for (std::size_t i = 0; i < size; ++i)
        kept.push_back(std::move(titles[i * titles.size() / size]));
    titles.clear();
    titles.shrink_to_fit();
    // Shuffling after the thinning keeps the set of titles the same in both orders. It uses a
    // generator of its own, so the draws for authors, genres and notes do not shift.
    if (!inTitleOrder)
        std::shuffle(kept.begin(), kept.end(), std::mt19937_64(0x756e6f7264657265ULL));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& text : kept) {
        Book book(text, author(random), random.pick(genres), note(random));
        out << book << '\n';
    }
    // Closing flushes the buffer, so the check afterwards also catches a write that fails only at
    // the end, as well as a file that never opened.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write the generated catalogue " + path);
}

std::vector<std::string> sampleTitles(const std::string& path, std::size_t count) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    std::size_t records = 0;
    for (std::size_t i = 0; std::getline(in, line); ++i)
        if (i % 4 == 0)
            ++records;
    // Reading to the end leaves the stream in a failed state, in which seekg would do nothing.
    in.clear();
    in.seekg(0);
    // With 1000 records and a count of 10 the stride is 100, and records 50, 150, up to 950 are
    // picked. The inner max prevents a division by zero; the outer one gives stride 1 when count
    // exceeds the records, so that all of them are returned.
    std::size_t stride = std::max<std::size_t>(1, records / std::max<std::size_t>(1, count));
    // The stride is rounded down, so more than count records may qualify; the size check ends the
    // loop at count.
    for (std::size_t i = 0; std::getline(in, line) && lines.size() < count; ++i)
        if (i % 4 == 0 && (i / 4) % stride == stride / 2)
            lines.push_back(line);
    return lines;
}

const std::string& oneFieldPattern() {
    static const std::string pattern = "Garden";
    return pattern;
}

Book oneFieldQuery() {
    return Book(oneFieldPattern(), "", "", "");
}

Book fourFieldQuery() {
    // Each pattern has matching entries in the lists above: "Garden", the four names in "Mar",
    // "Poetry" and the signed bindings.
    return Book(oneFieldPattern(), "^Mar", "Poetry", "signed");
}

} // namespace bench

}  // namespace folianto
