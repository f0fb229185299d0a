/*
 * Checks the wording of errors that come from the language engine, from syntax errors to thrown
 * values that aren't Error objects. Each row runs one failing script and compares the whole
 * message, with its line number and translated error name.
 */
#include "platform/Utf8.h"
#include "script/ScriptEngine.h"

#include <gtest/gtest.h>

namespace
{
// What the user reads when a script fails in the engine itself: the
// engine's own words in Portuguese, the script's own words unchanged.
TEST (ScriptErrors, TheEnginesMessagesReadInPortuguese)
{
    struct Case { const char* code; const char* error; };
    // Translation goes by the text: a script's own RangeError with the words 'invalid length' is
    // translated too, while 'minha mensagem' stays. A name the script sets itself, such as
    // MeuErro, is kept. Thrown values that aren't errors have no line number.
    const Case cases[] = {
        { "var = ;", "Linha 1: Erro de sintaxe: declaração de variável inválida." },
        { "\n\nvar x = 1 +", "Linha 3: Erro de sintaxe: código inesperado (o código acabou antes)." },
        { "var s = 'sem fim;", "Linha 1: Erro de sintaxe: texto sem aspas de fechamento (o código acabou antes)." },
        { "let x = 1;", "Linha 1: Erro de sintaxe: comando mal terminado." },
        { "var x;\nnaoExiste (1);", "Linha 2: Erro de referência: 'naoExiste' não está definido." },
        { "t.naoExiste ();", "Linha 1: Erro de tipo: undefined não é uma função (propriedade 'naoExiste' de [object Object])." },
        { "null.x;", "Linha 1: Erro de tipo: não é possível ler a propriedade 'x' de null." },
        { "Object.defineProperty (1, 'x', {});", "Linha 1: Erro de tipo: esperava-se um objeto e veio 1." },
        { "JSON.parse ('{x');", "Linha 1: Erro de sintaxe: JSON inválido (na posição 2)." },
        { "new Array (-1);", "Linha 1: Erro de intervalo: tamanho inválido." },
        { "throw new Error ('minha mensagem');", "Linha 1: Erro: minha mensagem" },
        { "throw new RangeError ('invalid length');", "Linha 1: Erro de intervalo: tamanho inválido." },
        { "var e = new Error ('x'); e.name = 'MeuErro'; throw e;", "Linha 1: MeuErro: x" },
        { "throw 'abc';", "Exceção não capturada: abc" },
        { "throw { toString: function () { return 'objeto'; } };", "Exceção não capturada: objeto" },
    };

    for (const auto& c : cases)
    {
        // A new engine per row, so the var x or e of one script can't affect the next.
        ScriptEngine engine ("t", juce::RelativeTime::seconds (5.0), 16 << 20);
        EXPECT_EQ (engine.execute (c.code).getErrorMessage(), utf8 (c.error)) << c.code;
    }
}
} // namespace
