#include "kit_extras/services/BWiCloudManager.h"

void BWiCloudManager::checkForiCloudAvailability()
{
    // No user cloud identity exists on this system.
    m_iCloudAvaible = false;
}
