#pragma once

// Every seam's contract with the simulated worlds and the disk's. A build's
// test file adds its backend's worlds and runs them with INSTANTIATE_CONTRACTS
// (the registry and the files) and INSTANTIATE_CONTRACT (one seam each).

#include <string>

#include "contract/beeper_contract.h"
#include "contract/disk_files_world.h"
#include "contract/fake_worlds.h"
#include "contract/file_finder_contract.h"
#include "contract/instance_lock_contract.h"
#include "contract/key_state_table_contract.h"
#include "contract/keyboard_contract.h"
#include "contract/message_dialog_contract.h"
#include "contract/program_starter_contract.h"
#include "contract/registry_contract.h"
#include "contract/tick_clock_contract.h"
#include "contract/url_opener_contract.h"
#include "contract/user_files_contract.h"
#include "contract/window_finder_contract.h"

namespace brondel {

// Names a contract's instances after their worlds (each has a kName), so
// that a failure reads "Linux/RegistryContract/WineRegistry.<test>".
struct WorldNames {
  template <typename World>
  static std::string GetName(int) {
    return World::kName;
  }
};

}  // namespace brondel

// Runs both contracts over the simulated worlds and over a backend's own:
// its registry world, and the disk seen through its file finder. Used inside
// namespace brondel.
#define INSTANTIATE_CONTRACTS(platform, RegistryWorld, Finder)               \
  using platform##RegistryWorlds =                                           \
      ::testing::Types<FakeRegistryWorld, RegistryWorld>;                    \
  INSTANTIATE_TYPED_TEST_SUITE_P(platform, RegistryContract,                 \
                                 platform##RegistryWorlds, WorldNames);      \
  using platform##FilesWorlds =                                              \
      ::testing::Types<FakeFilesWorld, DiskFilesWorld<Finder>>;              \
  INSTANTIATE_TYPED_TEST_SUITE_P(platform, FileFinderContract,               \
                                 platform##FilesWorlds, WorldNames)

// Runs `Contract` over the worlds named after it, the simulated one first:
//   INSTANTIATE_CONTRACT(Linux, KeyboardContract, FakeKeyboardWorld, X11KeyboardWorld);
#define INSTANTIATE_CONTRACT(platform, Contract, ...)                     \
  using platform##Contract##Worlds = ::testing::Types<__VA_ARGS__>;       \
  INSTANTIATE_TYPED_TEST_SUITE_P(platform, Contract,                      \
                                 platform##Contract##Worlds, WorldNames)
