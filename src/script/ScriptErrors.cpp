/*
 * Turns the script engine's English error messages into the Portuguese line the user reads.
 * describe builds that line from the line number, the type's name and the message, and asks
 * portugueseOf for the message. portugueseOf cuts off the ending of compile errors, then tries the
 * table of fixed messages, the "required, found" form and the regular expressions; the first to
 * give a non-empty text wins. An empty result means that nothing matched, and describe then shows
 * the message as it came. The Portuguese literals are UTF-8 bytes, so they reach juce::String
 * through utf8 or fromUTF8.
 */
#include "script/ScriptErrors.h"

#include "platform/Utf8.h"

#include <regex>

namespace
{
// One row of a translation table. Messages, type names and required types are compared with engine
// as plain text; inside patterns() the same field holds the source of a regular expression.
struct Text
{
    const char* engine;
    const char* portuguese;
};

// Shared by three rows, so a runaway recursion reads the same to the user whichever of those
// limits stops it first.
const char* const tooDeep = "chamadas aninhadas demais (uma recursão sem fim?)";

// Every message the engine words in full; those it builds around a value are
// in patterns() below.
const Text messages[] = {
    { "C stack depth limit", tooDeep },
    { "callstack limit", tooDeep },
    { "valstack limit", tooDeep },
    { "alloc failed", "memória esgotada" },
    { "error in error handling", "memória esgotada ao tratar um erro" },
    { "execution timeout", "tempo de execução esgotado" },
    { "base64 decode failed", "falha ao decodificar base64" },
    { "base64 encode failed", "falha ao codificar base64" },
    { "hex decode failed", "falha ao decodificar hexadecimal" },
    { "utf-8 decode failed", "falha ao decodificar UTF-8" },
    { "source decode failed", "falha ao decodificar o código" },
    { "buffer too long", "buffer longo demais" },
    { "string too long", "texto longo demais" },
    { "result too long", "resultado longo demais" },
    { "bytecode limit", "função grande demais" },
    { "const limit", "constantes demais numa função" },
    { "function limit", "funções demais numa função" },
    { "register limit", "variáveis demais numa função" },
    { "temp limit", "expressão complexa demais" },
    { "token limit", "símbolo longo demais" },
    { "compiler recursion limit", "código aninhado demais" },
    { "decode recursion limit", "valores aninhados demais no texto" },
    { "encode recursion limit", "valores aninhados demais" },
    { "prototype chain limit", "cadeia de protótipos longa demais" },
    { "function call bound chain limit", "cadeia de bind longa demais" },
    { "regexp compiler recursion limit", "expressão regular aninhada demais" },
    { "regexp executor recursion limit", "a expressão regular passou do limite de recursão" },
    { "regexp step limit", "a expressão regular passou do limite de passos" },
    { "regexp support disabled", "expressões regulares não disponíveis" },
    { "cannot delete identifier", "não é possível apagar uma variável" },
    { "cannot number coerce Symbol", "um Symbol não vira número" },
    { "cannot string coerce Symbol", "um Symbol não vira texto" },
    { "cannot push beyond allocated stack", "pilha de valores esgotada" },
    { "cannot read strict 'caller'", "não é possível ler 'caller' de uma função estrita" },
    { "coercion to primitive failed", "não foi possível converter o objeto num valor simples" },
    { "constructor requires 'new'", "este construtor precisa de 'new'" },
    { "cyclic input", "o valor contém a si mesmo" },
    { "duplicate label", "rótulo repetido" },
    { "empty expression not allowed", "expressão vazia" },
    { "expected identifier", "esperava-se um nome" },
    { "function name required", "a função precisa de um nome" },
    { "function statement not allowed", "declaração de função não permitida aqui" },
    { "instanceof rval has no .prototype", "o lado direito de instanceof não tem prototype" },
    { "invalid instanceof rval", "o lado direito de instanceof não é uma função" },
    { "internal error", "erro interno do interpretador" },
    { "invalid C function rc", "retorno inválido de uma função nativa" },
    { "invalid args", "argumentos inválidos" },
    { "invalid argument name", "nome de argumento inválido" },
    { "invalid array length", "tamanho de array inválido" },
    { "invalid array literal", "array inválido" },
    { "invalid backreference(s)", "referência a grupo inválida" },
    { "invalid base value", "valor de base inválido" },
    { "invalid break/continue label", "rótulo de break ou continue inválido" },
    { "invalid bytecode", "bytecode inválido" },
    { "invalid context", "contexto inválido" },
    { "invalid count", "contagem inválida" },
    { "invalid descriptor", "descritor de propriedade inválido" },
    { "invalid escape", "sequência de escape inválida" },
    { "invalid expression", "expressão inválida" },
    { "invalid for statement", "comando for inválido" },
    { "invalid function name", "nome de função inválido" },
    { "invalid getter/setter name", "nome de getter ou setter inválido" },
    { "invalid input", "entrada inválida" },
    { "invalid label", "rótulo inválido" },
    { "invalid length", "tamanho inválido" },
    { "invalid lvalue", "não é possível atribuir a isto" },
    { "invalid new.target", "new.target inválido" },
    { "invalid number literal", "número inválido" },
    { "invalid object literal", "objeto inválido" },
    { "invalid range", "intervalo inválido" },
    { "invalid regexp character", "caractere inválido na expressão regular" },
    { "invalid regexp escape", "escape inválido na expressão regular" },
    { "invalid regexp flags", "opções inválidas na expressão regular" },
    { "invalid regexp group", "grupo inválido na expressão regular" },
    { "invalid regexp quantifier", "quantificador inválido na expressão regular" },
    { "invalid return", "return fora de uma função" },
    { "invalid state", "estado inválido" },
    { "invalid switch statement", "comando switch inválido" },
    { "invalid throw", "comando throw inválido" },
    { "invalid token", "símbolo inválido" },
    { "invalid trap result", "resultado inválido de um Proxy" },
    { "invalid try", "comando try inválido" },
    { "invalid variable declaration", "declaração de variável inválida" },
    { "no sourcecode", "não há código" },
    { "not buffer", "esperava-se um buffer" },
    { "wrong buffer type", "tipo de buffer errado" },
    { "not callable", "não é uma função" },
    { "not configurable", "propriedade não configurável" },
    { "not constructable", "não pode ser usado com new" },
    { "not extensible", "objeto não extensível" },
    { "not object coercible", "o valor não vira objeto" },
    { "not writable", "propriedade só de leitura" },
    { "number outside range", "número fora do intervalo" },
    { "number expected", "esperava-se um número" },
    { "expected Date", "esperava-se uma data" },
    { "Invalid Date", "data inválida" },
    { "exponent too large", "expoente grande demais" },
    { "declaration failed", "a declaração falhou" },
    { "parse error", "código inesperado" },
    { "proxy rejected", "operação recusada pelo Proxy" },
    { "proxy revoked", "Proxy revogado" },
    { "quantifier requires too many atom copies", "o quantificador exige cópias demais" },
    { "quantifier values invalid (qmin > qmax)", "quantificador com mínimo maior que o máximo" },
    { "quantifier without preceding atom", "quantificador sem nada antes dele" },
    { "setter undefined", "propriedade sem setter" },
    { "unexpected closing parenthesis", "parêntese de fechamento inesperado" },
    { "unexpected end of pattern", "fim inesperado da expressão regular" },
    { "unexpected token in regexp", "símbolo inesperado na expressão regular" },
    { "unexpected type", "tipo inesperado" },
    { "unimplemented", "não implementado" },
    { "unsupported", "operação não suportada" },
    { "unterminated character class", "classe de caracteres sem ']'" },
    { "unterminated comment", "comentário sem '*/'" },
    { "unterminated regexp", "expressão regular sem '/' no fim" },
    { "unterminated statement", "comando mal terminado" },
    { "unterminated string", "texto sem aspas de fechamento" },
    { "with in strict mode", "with não é permitido no modo estrito" },
};

// A row of patterns() with its expression already compiled. The portuguese pointer comes from a
// string literal, which lives as long as the program, so the local table it was copied from may go
// away.
struct Pattern
{
    // Tried with regex_match, so it has to cover the whole message, not just a piece of it.
    std::regex engine;
    const char* portuguese;  // $1, $2... the parts the engine filled in
};

// Building a std::regex is slow, so the list is made once, at the first message that neither the
// table nor required could translate, and the same list is returned from then on.
const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> all = [] {
        // The groups are greedy: in "cannot read property 'a of b' of undefined" the first runs to
        // the last " of ", so $1 is 'a of b' and $2 is undefined. The dot stops at line breaks, so
        // a message with one inside a filled-in value matches nothing here and stays in English.
        const Text texts[] = {
            { R"((.+) not callable \(property (.+) of (.+)\))", "$1 não é uma função (propriedade $2 de $3)" },
            { R"((.+) not callable)", "$1 não é uma função" },
            { R"((.+) not constructable)", "$1 não pode ser usado com new" },
            { R"(identifier '(.+)' undefined)", "'$1' não está definido" },
            { R"(cannot read property (.+) of (.+))", "não é possível ler a propriedade $1 de $2" },
            { R"(cannot write property (.+) of (.+))", "não é possível mudar a propriedade $1 de $2" },
            { R"(cannot delete property (.+) of (.+))", "não é possível apagar a propriedade $1 de $2" },
            { R"(invalid json \(at offset (\d+)\))", "JSON inválido (na posição $1)" },
        };

        std::vector<Pattern> list;
        // A malformed expression throws std::regex_error here, when the list is first needed, and
        // not at program start.
        for (const auto& t : texts)
            list.push_back ({ std::regex (t.engine), t.portuguese });
        return list;
    }();
    return all;
}

// Compared exactly by describe. A type not listed, such as one a script defines itself, is shown
// under its own name.
const Text typeNames[] = {
    { "Error", "Erro" },
    { "DoubleError", "Erro" },
    { "EvalError", "Erro de eval" },
    { "RangeError", "Erro de intervalo" },
    { "ReferenceError", "Erro de referência" },
    { "SyntaxError", "Erro de sintaxe" },
    { "TypeError", "Erro de tipo" },
    { "URIError", "Erro de URI" },
};

// "object required, found 1 (stack index 0)": the engine names the type it
// wanted in its own words.
const Text requiredTypes[] = {
    { "object", "um objeto" }, { "number", "um número" }, { "string", "um texto" },
    { "boolean", "um valor lógico" }, { "function", "uma função" }, { "callable", "uma função" },
    { "constructable", "um construtor" }, { "buffer", "um buffer" }, { "array", "um array" },
};

// Handles the messages that name a wanted type and the value found instead. Other text gives an
// empty string, which tells portugueseOf to go on to the patterns. "object required, found 1
// (stack index 0)" becomes "esperava-se um objeto e veio 1"; the stack index is matched but left
// out.
juce::String required (const std::string& text)
{
    // Compiled once, since it is tried on every message the fixed table lacks. The sign is
    // optional, so negative stack indexes match too.
    static const std::regex pattern (R"((.+) required, found (.+) \(stack index -?\d+\))");
    std::smatch m;
    if (! std::regex_match (text, m, pattern))
        return {};

    // Starts as the engine's own word, so a type missing from requiredTypes still gives a full
    // sentence, with that word left in English.
    auto wanted = juce::String::fromUTF8 (m[1].str().c_str());
    for (const auto& t : requiredTypes)
        if (m[1].str() == t.engine)
            wanted = utf8 (t.portuguese);

    return utf8 ("esperava-se ") + wanted + " e veio " + juce::String::fromUTF8 (m[2].str().c_str());
}

// Compile errors end in " (line 3)" or " (line 3, end of input)".
const std::regex& lineSuffix()
{
    static const std::regex suffix (R"((.*) \(line \d+(, end of input)?\))");
    return suffix;
}
} // namespace

// Goes by the text alone, whoever threw the error: a script's message worded exactly like one of
// the engine's is translated too. The result has no final period, which describe adds.
juce::String ScriptErrors::portugueseOf (const juce::String& message)
{
    // toStdString gives UTF-8, so the captured parts have to go back through fromUTF8.
    std::string text = message.toStdString();
    bool atEnd = false;

    // The suffix has to go before the lookups, as the tables hold the bare messages and match
    // whole texts. The line number is dropped here; describe gets it as an argument of its own.
    if (std::smatch m; std::regex_match (text, m, lineSuffix()))
    {
        atEnd = m[2].matched;
        // m holds iterators into text, so its groups must not be read after this assignment.
        text = m[1].str();
    }

    juce::String portuguese;

    // Case-sensitive and without an early exit: if two rows had the same key, the later one would
    // win.
    for (const auto& t : messages)
        if (text == t.engine)
            portuguese = utf8 (t.portuguese);

    // An empty string stands for "not found yet", so a table row with an empty Portuguese text
    // would count as missing.
    if (portuguese.isEmpty())
        portuguese = required (text);

    if (portuguese.isEmpty())
        for (const auto& p : patterns())
            if (std::regex_match (text, p.engine))
            {
                // The expression has matched the whole text, so no English is left around the
                // replacement: "identifier 'x' undefined" becomes "'x' não está definido". A
                // dollar sign inside a captured value is copied literally, since just the
                // replacement text is scanned for $1 and $2.
                portuguese = juce::String::fromUTF8 (std::regex_replace (text, p.engine, p.portuguese).c_str());
                break;
            }

    // Added to a translated message only. Otherwise the empty result has to stay empty, or
    // describe would drop the original message and show this remark alone.
    if (portuguese.isNotEmpty() && atEnd)
        portuguese << utf8 (" (o código acabou antes)");

    return portuguese;
}

juce::String ScriptErrors::describe (const juce::String& typeName, const juce::String& message, int line)
{
    juce::String text = line > 0 ? "Linha " + juce::String (line) + ": " : juce::String();

    // Without a type name the message follows as it came, with no lookup and no period added.
    if (typeName.isEmpty())
        return text + utf8 ("Exceção não capturada: ") + message;

    juce::String name = typeName;
    for (const auto& t : typeNames)
        if (typeName == t.engine)
            name = utf8 (t.portuguese);

    text << name;

    if (const auto portuguese = portugueseOf (message); portuguese.isNotEmpty())
        text << ": " << portuguese << ".";
    else if (message.isNotEmpty())
        text << ": " << message;

    return text;
}
