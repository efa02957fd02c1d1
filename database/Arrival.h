#pragma once

namespace folianto {

struct HeldCatalogue;

// Books that a save puts into the catalogue once it has taken in the file as another program
// saved it, and takes out again when the save fails or must merge once more. A save that
// adds nothing has none.
class Arrival {
public:
    virtual ~Arrival() = default;
    // Puts the books into catalogue; false to refuse them, and with them the save.
    virtual bool put(HeldCatalogue& catalogue) = 0;
    // Takes out of catalogue again what put put in; nothing when it put nothing.
    virtual void takeBack(HeldCatalogue& catalogue) = 0;
};

}  // namespace folianto
