// The stored values of persistent variables are read up to their end mark, past chunks of another
// kind.
#include "../interpreter_fixture.h"
#include "qz/interpreter/chunk_stream.h"
#include "qz/interpreter/evaluate.h"
#include "qz/interpreter/persistents.h"

namespace kiv::builder {
namespace {

using namespace std::string_literals;
using Persistents = Interpreter;

// A letter is stored as a text chunk with its closing NUL, not as a bare byte.
void Write_Letter(ByteWriter& stream, char letter) {
  Persist_Write_Chunk(stream, std::string{letter, '\0'});
}

// The record is built in a writer of its own because its size in bytes has to stand in the stream
// before it.
void Write_Variable(ByteWriter& stream, const std::string& name, const std::string& value) {
  ByteWriter record;
  Persist_Write_Chunk(record.Write('N'), name + '\0');
  // The s suffix keeps all six NULs; as a plain C string the literal would end at the first and
  // the chunk would be empty.
  Persist_Write_Chunk(record.Write('I'), "\0\0\0\0\0\0"s);
  Persist_Write_Chunk(record.Write('D'), value + '\0');
  Persist_Write_Chunk(record.Write('E'), "");
  Write_Letter(stream, 'P');
  Persist_Write_Int(stream, static_cast<int32_t>(record.Size()));
  Persist_Write_Int(stream, 1);
  Persist_Write_Chunk(stream, record.View());
}

// The X chunk stands between two variables, so a reader that stopped at a letter it does not
// handle would restore 12 and never reach 34. F closes the list.
TEST_F(Persistents, AChunkOfAnotherKindBetweenTheVariablesIsPassedOver) {
  const Expr first = program_.Variable(Int32("primero"));
  const Expr second = program_.Variable(Int32("segundo"));
  const CodeRef list = program_.Assemble({Persistent_List({first, second})});
  Start();
  ByteWriter stream;
  Write_Letter(stream, 'M');
  Write_Variable(stream, "primero", "12");
  Write_Letter(stream, 'X');
  Write_Variable(stream, "segundo", "34");
  Write_Letter(stream, 'F');
  EXPECT_TRUE(Restore_Persistents_From(list, stream.View()));
  EXPECT_EQ(Eval_Expr_Text(program_.Expression(first)).value, "12");
  EXPECT_EQ(Eval_Expr_Text(program_.Expression(second)).value, "34");
}

}  // namespace
}  // namespace kiv::builder
