// Copying a published table of 100,000 records to a new subscriber, against one of 10,000.
#include "builder/file_statements.h"
#include "builder/remote.h"
#include "support/cluster/cluster.h"
#include "support/figure.h"

namespace {

using namespace kiv;
using namespace kiv::builder;
using test::ClusterNode;
using test::Step;

constexpr double kLimit = 15;

FileHandle Declare_Table(ClusterNode& node, uint16_t fileCode) {
  const FileHandle file = node.program.MemoryFile("tabla" + std::to_string(fileCode),
                                                  {Int32("id"), Text("datos", 96)}, Key("id"));
  file.Storage().attributes = StorageDef::kPublished;
  file.Storage().fileCode = fileCode;
  return file;
}

struct Replica {
  Step fill;
  Step copy;  // answers the id of the last record
  int records;

  void Copy() const { bench::Require(copy() == std::to_string(records), "the whole table"); }
};

Replica Make_Replica(ClusterNode& server, ClusterNode& terminal, uint16_t fileCode, int records) {
  const FileHandle original = Declare_Table(server, fileCode);
  const FileHandle copy = Declare_Table(terminal, fileCode);
  const Expr id = server.program.Variable(Int32("id" + std::to_string(fileCode)));
  return {server.Doing([=](Code& code) {
            code.Open(original);
            code.For(id, 1, records, [&] { code.Write(original, {id, "datos"}); });
          }),
          terminal.Asking([=, &terminal](Code& code) {
            code.Activate(copy);
            Await_Tables(code, {copy}, [&] {
              code.Read(copy, Numbered(records));
              terminal.Note(code, {copy["id"]});
              code.Close(copy);
              terminal.AnswerNotes(code);
            });
          }),
          records};
}

}  // namespace

int main() {
  ClusterNode server;
  ClusterNode terminal(server, "0001");
  const Replica large = Make_Replica(server, terminal, 1, 100'000);
  const Replica small = Make_Replica(server, terminal, 2, 10'000);
  server.Start();
  terminal.Start();
  large.fill();
  small.fill();
  return bench::Report("replica-growth", bench::Ratio([&] { large.Copy(); }, [&] { small.Copy(); }),
                       kLimit);
}
