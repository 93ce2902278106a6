// Prints the client size of the demo's window, WIDTHxHEIGHT, as the layer's
// frame leaves it: the bare loop, which links no layer to ask, draws at it.
#include "window_size.h"

#include <cstdio>

int main()
{
    const talo::test::ClientSize client = talo::test::clientSize();
    std::printf("%dx%d\n", client.width, client.height);
}
