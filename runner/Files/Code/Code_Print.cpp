// Code_Print: the tree printer, a diagnostic dump of compiled code.
#include "Files/Code/Code_Print.h"

#include <set>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Phase3.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Writes a syntax tree to the console as indented-free, source-like text without changing the
// tree. Code picks the form by the kind of the code object, then Statement, Expression, Variable
// and Call recurse through the nodes. Call goes back into Code for a script or a non-native
// extension function, so the callee's body appears in the middle of the caller's text. The visited
// set is shared by that whole recursion, and Code_Print starts each dump with an empty one.
struct Printer {
    tagIConsole* out;
    std::set<const CCode*> visited;  // each script's code is dumped once per dump, so recursion ends

    void Code(CCode* code)
    {
        // Code is marked before its body is printed, so a script that calls itself shows empty
        // braces at the inner call. A second call to a script already dumped looks the same.
        if (code == nullptr || !visited.insert(code).second) return;
        switch (code->GetKind()) {
        case CODE_KIND_CONSTANT:
            out->Output("Constant - %s\n", code->GetText());
            PrintValue(code->GetConstant());
            break;
        case CODE_KIND_EXPRESSION:
            out->Output("Expression - %s\n", code->GetText());
            Expression(code->GetRootNode());
            break;
        default:
            out->Output("Program - %s\n", code->GetText());
            Program(code->GetRootNode());
            break;
        }
    }

    void Program(SCodeNode* root)
    {
        // An empty program prints nothing below its heading; any other root that is not a block
        // prints question marks.
        if (root->kind == NODE_BLOCK) {
            for (int k = 0; k < root->childCount; ++k) Statement(&root->children[k]);
        } else if (root->kind != NODE_EMPTY_PROGRAM) {
            out->Output("???");
        }
    }

    void PrintValue(const Value* value)
    {
        // A null string prints as empty text, since %s must not get a null pointer. Values that
        // are neither real nor string print nothing. Both forms end the line, which also breaks
        // the line inside a larger expression.
        if (Value_IsReal(value)) out->Output("double - %g\n", value->real);
        else if (Value_IsString(value)) out->Output("string - %s\n", value->str != nullptr ? value->str : "");
    }

    // Takes the operator from the node's id, not its kind. The number 101 serves as both: as a
    // kind it marks any assignment, as an id it means the plain one, so "+=" is kind 101 with id
    // 102.
    static const char* AssignmentText(int op)
    {
        switch (op) {
        case 101: return " = ";
        case 102: return " += ";
        case 103: return " -= ";
        case 104: return " *= ";
        case 105: return " /= ";
        case 114: return " |= ";
        case 115: return " &= ";
        case 116: return " ^= ";
        default: return "";
        }
    }

    static const char* BinaryText(int op)
    {
        switch (op) {
        case 201: return "&&";
        case 202: return "||";
        case 204: return "<";
        case 205: return "<=";
        case 206: return "==";
        case 207: return "!=";
        case 208: return ">=";
        case 209: return ">";
        case 210: return "+";
        case 211: return "-";
        case 212: return "*";
        case 213: return "/";
        case 214: return "//";
        case 215: return "%";
        case 216: return "^^";
        case 217: return "|";
        case 218: return "&";
        case 219: return "^";
        case 221: return "<<";
        case 222: return ">>";
        // The same number as the plain assignment above, here met as the operator of a binary node
        // and so written differently.
        case 101: return ":=";
        default: return "???";
        }
    }

    void Statement(SCodeNode* node)
    {
        SCodeNode* c = node->children;
        switch (node->kind) {
        case NODE_BLOCK:
            for (int k = 0; k < node->childCount; ++k) Statement(&c[k]);
            break;
        case NODE_ASSIGN:
            // Child 0 is the target and child 1 the value.
            Variable(&c[0]);
            out->Output("%s", AssignmentText(node->id));
            Expression(&c[1]);
            out->Output(";\n");
            break;
        case NODE_CALL: Call(node); break;
        case 13:
            out->Output("if( ");
            Expression(&c[0]);
            out->Output(") {\n");
            Statement(&c[1]);
            out->Output("} else {\n");
            // The else branch is an optional third child, but its braces are printed either way:
            // an if without else ends in "} else {" and "}".
            if (node->childCount > 2) Statement(&c[2]);
            out->Output("}\n");
            break;
        case 16:
            out->Output("while( ");
            Expression(&c[0]);
            out->Output(") {\n");
            Statement(&c[1]);
            out->Output("}\n");
            break;
        case 17:
            out->Output("do {\n");
            // The body is child 0 and the condition child 1, the reverse of while above.
            Statement(&c[0]);
            out->Output("} while ( ");
            Expression(&c[1]);
            out->Output(" )\n");
            break;
        case 18:
            out->Output("for ( ");
            // The children are start, condition, step and body. Start and step are whole
            // statements and bring their own endings, so an assignment as start prints ";" and a
            // line break before the separator that follows.
            Statement(&c[0]);
            out->Output("; ");
            Expression(&c[1]);
            out->Output("; ");
            Statement(&c[2]);
            out->Output(") {\n");
            Statement(&c[3]);
            out->Output("}\n");
            break;
        case 20:
            out->Output("repeat( ");
            Expression(&c[0]);
            out->Output(") {\n");
            Statement(&c[1]);
            out->Output("}\n");
            break;
        case 24:
            out->Output("with ( object_index[ ");
            Expression(&c[0]);
            out->Output(" ])\n");
            Statement(&c[1]);
            out->Output("}\n");
            break;
        case 25: Expression(&c[0]); break;
        case 26:
            out->Output("switch ( ");
            Expression(&c[0]);
            out->Output(") {\n");
            for (int k = 1; k < node->childCount; ++k) {
                if (c[k].kind == 27) {
                    out->Output("case ");
                    Expression(&c[k].children[0]);
                    out->Output(":\n");
                    out->Output("break;\n");
                } else if (c[k].kind == 28) {
                    out->Output("default:\n");
                    out->Output("break;\n");
                }
            }
            out->Output("}\n");
            break;
        case 30:
            // Prints ids, one to a line; the names are not looked up.
            for (int k = 0; k < node->childCount; ++k) out->Output("global_var - %d\n", c[k].id);
            break;
        default: break;
        }
    }

    void Variable(SCodeNode* node)
    {
        // After the checks, a variable that is indexed or whose instance is not a constant still
        // has the general kind, and only this marker is printed for it.
        if (node->kind != NODE_SIMPLE_VARIABLE) {
            out->Output("not simple variable ");
            return;
        }
        const char* word = nullptr;
        switch (node->instance) {
        // The code that the checks give to a declared local. A local with id 100003 prints as
        // "local.100003", while an undeclared name keeps -6 and prints as "not_specified.100003".
        case -7: word = "local"; break;
        case -6: word = "not_specified"; break;
        case -5: word = "global"; break;
        case -4: word = "noone"; break;
        case -2: word = "other"; break;
        case -1: word = "self"; break;
        default: break;
        }
        if (word != nullptr) out->Output("%s.%d", word, node->id);
    }

    void Expression(SCodeNode* node)
    {
        switch (node->kind) {
        case NODE_CONSTANT:
            out->Output("expr_constant = ");
            PrintValue(&node->value);
            break;
        case NODE_CALL: Call(node); break;
        case NODE_VARIABLE:
        case NODE_SIMPLE_VARIABLE: Variable(node); break;
        case NODE_UNARY: {
            // Plus and minus share 210 and 211 with the binary operators, so the node's kind
            // decides which is meant. 203 and 220 exist only as unary operators and are absent
            // from BinaryText.
            const char* op = node->id == 203 ? "!" : node->id == 210 ? "+" : node->id == 211 ? "-" : node->id == 220 ? "~" : "???";
            out->Output("(");
            out->Output("%s", op);
            Expression(&node->children[0]);
            out->Output(")");
            break;
        }
        case NODE_BINARY:
            out->Output("(");
            // Each binary node puts its own brackets, so the nesting of the tree shows without any
            // precedence rules.
            Expression(&node->children[0]);
            out->Output(" ");
            out->Output("%s", BinaryText(node->id));
            out->Output(" ");
            Expression(&node->children[1]);
            out->Output(")");
            break;
        default: out->Output("<invalid expression op>"); break;
        }
    }

    void Call(SCodeNode* node)
    {
        int id = node->id;
        // One id space holds three ranges: builtins below FUNCTION_ID_SCRIPT, scripts from there,
        // and extension functions from FUNCTION_ID_EXTENSION up. The tests here and below rely on
        // that order of the two bases.
        if (id >= FUNCTION_ID_EXTENSION) {
            char* name = Extension_GetFunctionName(id - FUNCTION_ID_EXTENSION);
            out->Output("extension %s (", name != nullptr ? name : "");
            // The name is released here, so it must not be used after the output above.
            MemoryManager::Free(name);
        } else if (id < FUNCTION_ID_SCRIPT) {
            // Starts as empty text, so there is something to print if the lookup sets no name.
            const char* name = "";
            Builtin_GetEntry(id, &name, nullptr, nullptr);
            out->Output("function: %s (", name);
        } else {
            out->Output("script (");
        }
        // The separator follows each argument, the last one too, so two arguments give two commas.
        for (int k = 0; k < node->childCount; ++k) {
            Expression(&node->children[k]);
            out->Output(", ");
        }
        out->Output(")");
        // Builtins and native library functions end the line; scripts and the other extension functions
        // are followed into their code.
        CCode* code = nullptr;
        if (id >= FUNCTION_ID_EXTENSION) {
            if (Extension_GetFunctionKind(id - FUNCTION_ID_EXTENSION) == EXTENSION_KIND_NATIVE) {
                out->Output("\n");
                return;
            }
            // The index without its base is what the extension functions expect, here as for the
            // name and the kind.
            code = Extension_GetFunctionCode(id - FUNCTION_ID_EXTENSION);
        } else if (id < FUNCTION_ID_SCRIPT) {
            out->Output("\n");
            return;
        } else {
            CScript* script = Script_Get(id - FUNCTION_ID_SCRIPT);
            // A script that is not found leaves code null, and Code then prints nothing between
            // the braces.
            code = script != nullptr ? script->GetCode() : nullptr;
        }
        out->Output(" = {\n");
        Code(code);
        out->Output("}\n");
    }
};

}  // namespace

void Code_Print(CCode* code, tagIConsole* console)
{
    if (code == nullptr || console == nullptr) return;
    Printer printer{console, {}};
    printer.Code(code);
}
