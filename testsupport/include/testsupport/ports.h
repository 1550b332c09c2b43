#pragma once
// Fixed ports for the tests whose programs must be told their ports in
// advance (the peer exchange names a peer by its port): a block of ports
// kept for this test process alone.
#include <cstdint>

namespace testsupport {

inline constexpr uint16_t kReservedPortCount = 50;

// The first of kReservedPortCount consecutive ports, TCP and UDP, that this
// process keeps for as long as it runs. The blocks lie from 10000 to 19999,
// below the test database's ports (20000 to 31999) and the kernel's range
// for outgoing connections; each is taken with a lock file under
// /tmp/.vel-test-ports (flock, let go by the kernel however the process
// ends), and a block in which some port cannot be bound is passed over.
// The same block for every call; 0 (and a test failure) when none is free.
uint16_t ReservedPortBlock();

// The search itself, from the block numbered `firstTried` (the blocks are
// numbered from 0 at port 10000) on: the first port of the block taken,
// whose lock stays held until the process ends; 0 when none is free.
// ReservedPortBlock starts from a block that its process id picks, so that
// processes started together try different blocks first.
uint16_t TakePortBlock(int firstTried);

}  // namespace testsupport
