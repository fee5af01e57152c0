#include "link_editors/data_channel/tests/DataChannelFixture.h"
