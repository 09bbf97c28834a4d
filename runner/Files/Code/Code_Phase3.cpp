// Code_Phase3: the run-time compiler's parser, by recursive descent over the symbols.
#include "Files/Code/Code_Phase3.h"

#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_Phase2.h"
#include "Platform/MemoryManager.h"

namespace {

// Deeper nesting than this is refused rather than allowed to exhaust the machine stack.
constexpr int MAX_DEPTH = 800;

// Each parsing method takes the index of its first symbol and a node to fill, and returns the
// index of the first symbol it did not use. After a failure the returned index means nothing for
// further parsing, so callers test Failed() before they go on. The partly built tree stays
// attached to the root.
struct Parser {
    CCode* code;
    SCodeSymbolList* symbols;
    // Shared by Statement, Binary and Primary, the methods through which the recursion passes.
    int depth = 0;

    const SCodeSymbol& Sym(int i) const
    {
        // An index past the end gives the last symbol, which is the end marker after a successful
        // scan. Lookups such as i + 1 and i + 2 therefore need no check, but the list must hold at
        // least one symbol.
        return symbols->symbols[i < symbols->count ? i : symbols->count - 1];
    }
    int Kind(int i) const { return Sym(i).kind; }
    int Pos(int i) const { return Sym(i).position; }
    bool Failed() const { return Code_ErrorHappened; }
    int Fail(int i, const char* message)
    {
        Code_SetCompileError(code, Pos(i), message);
        return i;
    }

    // Does not release what the node held. Inside the parser a node arrives here fresh from
    // Code_AddChild or emptied by Take; the root is the caller's.
    void Reset(SCodeNode* node, int kind, int position)
    {
        Code_InitNode(node, position);
        node->kind = kind;
        node->id = 0;
        node->instance = 0;
        node->seenType = 0;
    }

    // A finished node moves into a fresh one, leaving node empty for its wrapper.
    static SCodeNode Take(SCodeNode* node)
    {
        // A plain member copy that hands over the children and the value. The old node must drop
        // both, or they would be freed twice.
        SCodeNode moved = *node;
        node->children = nullptr;
        node->childCount = 0;
        node->value = Value();
        return moved;
    }

    // Counts one level for the enclosing scope and gives it back on every return path, a refused
    // one included. A pair of parentheses costs seven levels, six in Binary and one in Primary, so
    // in an assignment 113 nested pairs still fit: 1 + 7 * 114 = 799.
    struct DepthGuard {
        Parser* parser;
        bool ok;
        explicit DepthGuard(Parser* p) : parser(p), ok(++p->depth <= MAX_DEPTH) {}
        ~DepthGuard() { parser->depth--; }
    };

    // ----- statements -----

    int Statement(int i, SCodeNode* node)
    {
        DepthGuard guard(this);
        if (!guard.ok) return Fail(i, "Code nests too deeply.");
        int kind = Kind(i);
        switch (kind) {
        case TOKEN_END: return Fail(i, "Unexpected end of code reached.");
        case 6: i = Call(i, node); break;
        case 11: i = Block(i, node); break;
        // Children are the condition, the statement and, if present, the else statement. The word
        // then is optional. An else goes to the nearest if, because the inner Statement call sees
        // it first.
        case 13:
            Reset(node, 13, Pos(i + 1));
            i = Expression(i + 1, Code_AddChild(node, Pos(i + 1)));
            if (Failed()) return i;
            if (Kind(i) == 14) i++;
            i = Statement(i, Code_AddChild(node, Pos(i)));
            if (Failed()) return i;
            // "if a b = 1; else b = 2" works because Statement has already passed the semicolon in
            // front of else.
            if (Kind(i) == 15) i = Statement(i + 1, Code_AddChild(node, Pos(i + 1)));
            break;
        case 16:
        // while and with share one shape: an expression, an optional do, and a body.
        case 24:
            Reset(node, kind, Pos(i + 1));
            i = Expression(i + 1, Code_AddChild(node, Pos(i + 1)));
            if (Failed()) return i;
            if (Kind(i) == 17) i++;
            i = Statement(i, Code_AddChild(node, Pos(i)));
            break;
        // The body is child 0 and the condition child 1, in the order they are written.
        case 17:
            Reset(node, 17, Pos(i + 1));
            i = Statement(i + 1, Code_AddChild(node, Pos(i + 1)));
            if (Failed()) return i;
            if (Kind(i) != 19) return Fail(i, "Keyword until expected.");
            i = Expression(i + 1, Code_AddChild(node, Pos(i + 1)));
            break;
        case 18:
            // Four children in source order: start, condition, step, body.
            Reset(node, 18, Pos(i + 1));
            if (Kind(i + 1) != 106) return Fail(i + 1, "Symbol ( expected.");
            // Statement also swallows the semicolons that follow it. With "for (;;)" both are gone
            // before the condition is read, so Expression meets ")" and fails.
            i = Statement(i + 2, Code_AddChild(node, Pos(i + 2)));
            if (Failed()) return i;
            if (Kind(i) == 108) i++;
            i = Expression(i, Code_AddChild(node, Pos(i)));
            if (Failed()) return i;
            // Expression stops at the semicolon, unlike Statement, so it has to be passed here.
            if (Kind(i) == 108) i++;
            i = Statement(i, Code_AddChild(node, Pos(i)));
            if (Failed()) return i;
            if (Kind(i) != 107) return Fail(i, "Symbol ) expected.");
            i = Statement(i + 1, Code_AddChild(node, Pos(i + 1)));
            break;
        case 20:
            Reset(node, 20, Pos(i + 1));
            i = Expression(i + 1, Code_AddChild(node, Pos(i + 1)));
            if (Failed()) return i;
            i = Statement(i, Code_AddChild(node, Pos(i)));
            break;
        case 21:
        case 22:
        case 23:
            Reset(node, kind, Pos(i));
            i++;
            break;
        case 25:
            Reset(node, 25, Pos(i + 1));
            // The value is required: "return;" fails in Primary with an unexpected symbol.
            i = Expression(i + 1, Code_AddChild(node, Pos(i + 1)));
            break;
        case 26:
            // Child 0 is the value switched on. The labels and the statements follow side by side
            // in source order, not grouped by case, so whoever walks the node has to look for the
            // matching label and go on from there.
            Reset(node, 26, Pos(i + 1));
            i = Expression(i + 1, Code_AddChild(node, Pos(i + 1)));
            if (Failed()) return i;
            if (Kind(i) != 11) return Fail(i, "Symbol {  expected.");
            i++;
            while (Kind(i) != 12) {
                if (Kind(i) == TOKEN_END) return Fail(i, "Symbol  } expected.");
                i = Statement(i, Code_AddChild(node, Pos(i)));
                if (Failed()) return i;
            }
            i++;
            break;
        case 27:
            // Takes just the label up to its colon; the statements behind it become later children
            // of the enclosing node. Nothing here ties a label to a switch.
            Reset(node, 27, Pos(i + 1));
            i = Expression(i + 1, Code_AddChild(node, Pos(i + 1)));
            if (Failed()) return i;
            if (Kind(i) != 113) return Fail(i, "Symbol : expected.");
            i++;
            break;
        case 28:
            Reset(node, 28, Pos(i + 1));
            if (Kind(i + 1) != 113) return Fail(i + 1, "Symbol : expected.");
            i += 2;
            break;
        case 29:
        case 30:
            Reset(node, kind, Pos(i + 1));
            i++;
            // The list ends at the first symbol that is not a variable. Commas are optional, so
            // "var a b = 1" takes b as a second name and then fails at "=": a semicolon is needed
            // before a statement that starts with a variable.
            while (Kind(i) == SYMBOL_VARIABLE) {
                if (Sym(i).id < 100000) return Fail(i, "Cannot redeclare a builtin variable.");
                SCodeNode* name = Code_AddChild(node, Pos(i));
                // Each declared name is a constant node whose id holds the variable id; the 0 is a
                // value, not an index.
                name->kind = NODE_CONSTANT;
                name->id = Sym(i).id;
                name->value = Value_MakeReal(0.0);
                i++;
                if (Kind(i) == 109) i++;
            }
            break;
        case 108:
            Reset(node, NODE_EMPTY, Pos(i));
            i++;
            break;
        default: i = Assignment(i, node); break;
        }
        // On success any run of semicolons is passed as well, so callers find the next real symbol
        // at the returned index.
        if (Failed()) return i;
        while (Kind(i) == 108) i++;
        return i;
    }

    int Block(int i, SCodeNode* node)
    {
        Reset(node, NODE_BLOCK, Pos(i + 1));
        i++;
        while (Kind(i) != 12) {
            // Without this test Statement would stop at the end marker too, but with a message
            // that does not mention the brace.
            if (Kind(i) == TOKEN_END) return Fail(i, "Symbol  } expected.");
            i = Statement(i, Code_AddChild(node, Pos(i)));
            if (Failed()) return i;
        }
        return i + 1;
    }

    int Assignment(int i, SCodeNode* node)
    {
        Reset(node, NODE_ASSIGN, Pos(i));
        SCodeNode* target = Code_AddChild(node, Pos(i));
        // The target is read with Dotted and not Expression, because "=" is also a comparison and
        // Expression would swallow it. In "a = b = 2" the first "=" assigns and the second, read
        // by Expression, compares b with 2.
        i = Dotted(i, target);
        if (Failed()) return i;
        if (node->children[0].kind != NODE_VARIABLE) return Fail(i, "Variable name expected.");
        int op = Kind(i);
        switch (op) {
        case 101: case 102: case 103: case 104: case 105: case 114: case 115: case 116: break;
        default: return Fail(i, "Assignment operator expected.");
        }
        // The operator goes into id; child 0 is the target and child 1 the value.
        node->id = op;
        return Expression(i + 1, Code_AddChild(node, Pos(i + 1)));
    }

    // ----- expressions -----

    static bool AtLevel(int level, int kind)
    {
        switch (level) {
        case 1: return kind == 201 || kind == 202 || kind == 216;
        case 2: return kind == 204 || kind == 205 || kind == 206 || kind == 207 || kind == 101 || kind == 209 || kind == 208;
        case 3: return kind == 217 || kind == 218 || kind == 219;
        case 4: return kind == 221 || kind == 222;
        case 5: return kind == 210 || kind == 211;
        default: return kind == 212 || kind == 213 || kind == 214 || kind == 215;
        }
    }

    int Expression(int i, SCodeNode* node) { return Binary(1, i, node); }

    // Reads an operand of the next tighter level, then wraps what it has for each operator of its
    // own level, which groups from the left. For "8 - 3 - 2" the node holds 8, then (8 - 3), then
    // ((8 - 3) - 2), which is 3.
    int Binary(int level, int i, SCodeNode* node)
    {
        DepthGuard guard(this);
        if (!guard.ok) return Fail(i, "Code nests too deeply.");
        int position = Pos(i);
        i = level == 6 ? Dotted(i, node) : Binary(level + 1, i, node);
        while (!Failed() && AtLevel(level, Kind(i))) {
            int op = Kind(i);
            // The finished left side has to leave the node before Reset turns it into the
            // operator. It is attached as child 0 before the right side is parsed, so a failure
            // there does not lose it.
            SCodeNode left = Take(node);
            Reset(node, NODE_BINARY, position);
            node->id = op;
            *Code_AddChild(node, position) = left;
            i = level == 6 ? Dotted(i + 1, Code_AddChild(node, Pos(i + 1))) : Binary(level + 1, i + 1, Code_AddChild(node, Pos(i + 1)));
        }
        return i;
    }

    // Builds the chain inside out: in "a.b.c" the outer node is c, its child 0 is b, and the child
    // 0 of b is a.
    int Dotted(int i, SCodeNode* node)
    {
        i = Primary(i, node);
        while (!Failed() && Kind(i) == 112) {
            SCodeNode instance = Take(node);
            // Only a variable may follow the full stop; a function call or a constant there fails
            // with "Variable name expected."
            i = Variable(i + 1, node);
            if (Failed()) {
                // The left part is held just by this local until it is attached, so it must be
                // released here.
                Code_FreeNode(&instance, false);
                return i;
            }
            // Variable has put its "not specified" placeholder in child 0; that is released before
            // the real instance takes the slot.
            Code_FreeNode(&node->children[0], false);
            node->children[0] = instance;
        }
        return i;
    }

    int Primary(int i, SCodeNode* node)
    {
        DepthGuard guard(this);
        if (!guard.ok) return Fail(i, "Code nests too deeply.");
        switch (Kind(i)) {
        case SYMBOL_CONSTANT:
            Reset(node, NODE_CONSTANT, Pos(i));
            Value_Copy(&node->value, &Sym(i).value);
            return i + 1;
        case SYMBOL_FUNCTION: return Call(i, node);
        case SYMBOL_VARIABLE: return Variable(i, node);
        case 106:
            // Parentheses make no node of their own: the inner expression is built directly in
            // this one.
            i = Expression(i + 1, node);
            if (Failed()) return i;
            if (Kind(i) != 107) return Fail(i, "Symbol ) expected.");
            return i + 1;
        case 203:
        case 210:
        case 211:
        case 220:
            Reset(node, NODE_UNARY, Pos(i));
            node->id = Kind(i);
            // The operand is a Dotted, so "-a.b" negates a.b, while "-a * b" is (-a) * b and "!a
            // == b" is (!a) == b.
            return Dotted(i + 1, Code_AddChild(node, Pos(i + 1)));
        default: return Fail(i, "Unexpected symbol in expression.");
        }
    }

    int Call(int i, SCodeNode* node)
    {
        Reset(node, NODE_CALL, Pos(i));
        node->id = Sym(i).id;
        // Skips the name and the "(", which is known to be there: the symbol pass makes a function
        // symbol only in front of one.
        i += 2;
        // Arguments up to the closing parenthesis, as the index list does: a comma before it is allowed,
        // and the end of the text anywhere in the list misses the parenthesis.
        while (Kind(i) != 107) {
            if (Kind(i) == TOKEN_END) return Fail(i, "Symbol ) expected.");
            i = Expression(i, Code_AddChild(node, Pos(i)));
            if (Failed()) return i;
            if (Kind(i) == 109) {
                i++;
            } else if (Kind(i) != 107) {
                return Fail(i, Kind(i) == TOKEN_END ? "Symbol ) expected." : "Symbol , or ) expected.");
            }
        }
        int expected = Function_GetArgCount(node->id);
        // A negative expected count accepts any number of arguments up to 16. A comma before ")"
        // adds none, so "f(1,)" counts as one.
        if (node->childCount > 16 || (expected >= 0 && expected != node->childCount)) {
            return Fail(i, "Wrong number of arguments to function or script.");
        }
        return i + 1;
    }

    int Variable(int i, SCodeNode* node)
    {
        if (Kind(i) != SYMBOL_VARIABLE) return Fail(i, "Variable name expected.");
        Reset(node, NODE_VARIABLE, Pos(i));
        node->id = Sym(i).id;
        // Child 0 is the instance in every variable node and the indexes start at child 1: "a" has
        // one child, "a[1]" two and "a[1,2]" three. Dotted replaces child 0 when an instance is
        // written.
        SCodeNode* instance = Code_AddChild(node, Pos(i + 1));
        instance->kind = NODE_CONSTANT;
        instance->value = Value_MakeReal(INSTANCE_NOT_SPECIFIED);
        i++;
        if (Kind(i) != 110) return i;
        i++;
        int indexes = 0;
        while (Kind(i) != 111) {
            if (Kind(i) == TOKEN_END) return Fail(i, "Symbol ] expected.");
            i = Expression(i, Code_AddChild(node, Pos(i)));
            if (Failed()) return i;
            indexes++;
            if (Kind(i) == 109) {
                i++;
            } else if (Kind(i) != 111) {
                return Fail(i, Kind(i) == TOKEN_END ? "Symbol ] expected." : "Symbol , or ] expected.");
            }
        }
        i++;
        // Checked after the closing bracket, so all indexes have been parsed by then. Empty
        // brackets pass and leave the same children as no brackets.
        if (indexes > 2) return Fail(i, "Only 1- and 2-dimensional arrays are supported.");
        return i;
    }
};

}  // namespace

// The array may move as it grows, so pointers from earlier calls on the same node are no longer
// valid. The parser finishes each child before it adds the next. Growing also moves the nodes as
// raw bytes.
SCodeNode* Code_AddChild(SCodeNode* node, int32_t position)
{
    node->children = static_cast<SCodeNode*>(
        MemoryManager::ReAlloc(node->children, uint32_t((node->childCount + 1) * sizeof(SCodeNode)), __FILE__, __LINE__));
    SCodeNode* child = &node->children[node->childCount++];
    // The new element is raw memory; zeroing it gives null children and a count of 0, ready for
    // Code_AddChild or Code_FreeNode.
    std::memset(static_cast<void*>(child), 0, sizeof *child);
    child->kind = NODE_EMPTY;
    child->position = position;
    return child;
}

void Code_CopyNode(SCodeNode* destination, const SCodeNode* source)
{
    // The destination must already be a valid node, as its old content is released first. For the
    // same reason the source must not lie inside it.
    Code_FreeNode(destination, false);
    destination->kind = source->kind;
    destination->id = source->id;
    destination->instance = source->instance;
    destination->position = source->position;
    destination->childCount = 0;
    destination->children = nullptr;
    destination->value = Value();
    Value_Copy(&destination->value, &source->value);
    for (int32_t k = 0; k < source->childCount; ++k) {
        // The position 0 is provisional; the recursive call overwrites it with the source's.
        Code_CopyNode(Code_AddChild(destination, 0), &source->children[k]);
    }
}

bool Code_Phase3_ParseProgram(CCode* code, SCodeSymbolList* symbols, SCodeNode* root)
{
    // Failed() reads this shared flag, so an error left from an earlier run would stop the parser
    // at once.
    Code_ErrorHappened = false;
    Parser parser{code, symbols};
    parser.Reset(root, NODE_BLOCK, parser.Pos(0));
    if (parser.Kind(0) == TOKEN_END) {
        root->kind = NODE_EMPTY_PROGRAM;
        return true;
    }
    // A program in braces becomes the root block itself, not a block inside it.
    if (parser.Kind(0) == 11) {
        int i = parser.Block(0, root);
        // Block is called directly, so no trailing semicolons are passed: anything after the
        // closing brace, even ";", is an error.
        if (!Code_ErrorHappened && parser.Kind(i) != TOKEN_END) parser.Fail(i, "Program ends before end of the code.");
        return !Code_ErrorHappened;
    }
    // Without braces the root collects statements up to the end marker.
    int i = 0;
    while (!Code_ErrorHappened && parser.Kind(i) != TOKEN_END) i = parser.Statement(i, Code_AddChild(root, parser.Pos(i)));
    return !Code_ErrorHappened;
}

bool Code_Phase3_ParseExpression(CCode* code, SCodeSymbolList* symbols, SCodeNode* root)
{
    Code_ErrorHappened = false;
    Parser parser{code, symbols};
    // An empty expression is accepted and stands for the constant 0.
    if (parser.Kind(0) == TOKEN_END) {
        parser.Reset(root, NODE_CONSTANT, parser.Pos(0));
        root->value = Value_MakeReal(0.0);
        return true;
    }
    parser.Expression(0, root);
    return !Code_ErrorHappened;
}
