// An internal function that a careless declaration gives default visibility.
// Linked into a copy of quarn_videodvd for the ELF export check's own test,
// which must refuse that copy.
namespace quarn::burner::detail {

__attribute__((visibility("default"))) int InternalSectorCount(int bytes) { return (bytes + 2047) / 2048; }

}  // namespace quarn::burner::detail
