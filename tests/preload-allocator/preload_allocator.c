// A small allocator of its own, preloaded into the program by the end-to-end tests
// (LD_PRELOAD): malloc and its kin are served from this library's memory, never glibc's, so a
// library that frees through glibc's own free what the program's allocator handed out (or the
// other way round) aborts at once instead of going unnoticed.
//
// Blocks are powers of two from 16 bytes to 1 MiB, carved from 4 MiB mappings and kept on a free
// list per size once freed; larger blocks are mappings of their own. Each block is preceded by a
// header with its capacity and, for an over-aligned block, the block it was cut from. One lock
// guards everything; it is held across fork so that a child never inherits it taken.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#define HEADER_SIZE 16u
#define SMALLEST_SHIFT 4u
#define LARGEST_SHIFT 20u
#define ARENA_SIZE ((size_t)4 << 20)

struct header {
  size_t capacity;
  void* origin;  // the block this one was cut from (an aligned block), or null
};

static void* free_lists[LARGEST_SHIFT + 1];
static char* arena_next;
static char* arena_end;
static volatile int lock_word;

static void lock(void) {
  while (__atomic_exchange_n(&lock_word, 1, __ATOMIC_ACQUIRE)) {
    while (__atomic_load_n(&lock_word, __ATOMIC_RELAXED)) sched_yield();
  }
}

static void unlock(void) { __atomic_store_n(&lock_word, 0, __ATOMIC_RELEASE); }

static struct header* header_of(void* block) { return (struct header*)block - 1; }

static unsigned shift_for(size_t size) {
  unsigned shift = SMALLEST_SHIFT;
  while (((size_t)1 << shift) < size) ++shift;
  return shift;
}

static void* map(size_t size) {
  void* memory = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? NULL : memory;
}

static size_t page_rounded(size_t size) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  return (size + page - 1) / page * page;
}

static void* small_block(unsigned shift) {
  const size_t capacity = (size_t)1 << shift;
  lock();
  void* block = free_lists[shift];
  if (block) {
    free_lists[shift] = *(void**)block;
  } else {
    if ((size_t)(arena_end - arena_next) < HEADER_SIZE + capacity) {
      char* arena = map(ARENA_SIZE);
      if (!arena) {
        unlock();
        return NULL;
      }
      arena_next = arena;
      arena_end = arena + ARENA_SIZE;
    }
    block = arena_next + HEADER_SIZE;
    arena_next += HEADER_SIZE + capacity;
  }
  unlock();
  header_of(block)->capacity = capacity;
  header_of(block)->origin = NULL;
  return block;
}

static void* large_block(size_t size) {
  if (size > SIZE_MAX - HEADER_SIZE - 4096) return NULL;
  const size_t mapped = page_rounded(size + HEADER_SIZE);
  char* memory = map(mapped);
  if (!memory) return NULL;
  void* block = memory + HEADER_SIZE;
  header_of(block)->capacity = mapped - HEADER_SIZE;
  header_of(block)->origin = NULL;
  return block;
}

void* malloc(size_t size) {
  void* block =
      size <= ((size_t)1 << LARGEST_SHIFT) ? small_block(shift_for(size)) : large_block(size);
  if (!block) errno = ENOMEM;
  return block;
}

void free(void* block) {
  if (!block) return;
  struct header* header = header_of(block);
  if (header->origin) {
    free(header->origin);
    return;
  }
  if (header->capacity > ((size_t)1 << LARGEST_SHIFT)) {
    munmap(header, header->capacity + HEADER_SIZE);
    return;
  }
  const unsigned shift = shift_for(header->capacity);
  lock();
  *(void**)block = free_lists[shift];
  free_lists[shift] = block;
  unlock();
}

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) {
    errno = ENOMEM;
    return NULL;
  }
  void* block = malloc(count * size);
  if (block) memset(block, 0, count * size);
  return block;
}

size_t malloc_usable_size(void* block) {
  if (!block) return 0;
  struct header* header = header_of(block);
  if (!header->origin) return header->capacity;
  return header_of(header->origin)->capacity - (size_t)((char*)block - (char*)header->origin);
}

void* realloc(void* block, size_t size) {
  if (!block) return malloc(size);
  if (size == 0) {
    free(block);
    return NULL;
  }
  const size_t usable = malloc_usable_size(block);
  if (size <= usable) return block;
  void* moved = malloc(size);
  if (!moved) return NULL;
  memcpy(moved, block, usable);
  free(block);
  return moved;
}

void* memalign(size_t alignment, size_t size) {
  if (alignment <= HEADER_SIZE) return malloc(size);
  if ((alignment & (alignment - 1)) != 0 || size > SIZE_MAX - alignment - HEADER_SIZE) {
    errno = EINVAL;
    return NULL;
  }
  char* origin = malloc(size + alignment + HEADER_SIZE);
  if (!origin) return NULL;
  uintptr_t aligned =
      ((uintptr_t)origin + HEADER_SIZE + alignment - 1) & ~(uintptr_t)(alignment - 1);
  void* block = (void*)aligned;
  header_of(block)->capacity = size;
  header_of(block)->origin = origin;
  return block;
}

int posix_memalign(void** out, size_t alignment, size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

void* valloc(size_t size) { return memalign((size_t)sysconf(_SC_PAGESIZE), size); }

void* pvalloc(size_t size) { return valloc(page_rounded(size)); }

static void before_fork(void) { lock(); }
static void after_fork(void) { unlock(); }

__attribute__((constructor)) static void hold_the_lock_across_fork(void) {
  pthread_atfork(before_fork, after_fork, after_fork);
}
