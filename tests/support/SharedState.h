#pragma once
// The data the whole run shares, put back between tests: no player, no alarm, the
// default options, the two built-in sound names, and no localized day or hour names.
// For the tests of the core and sound libraries.

void ResetSharedState();
